#include "host_application.h"

#include "host_log.h"

#include <olectl.h>

#include <cstdio>
#include <cstring>

namespace devhost {

namespace {

std::string InstanceText(long instance) {
    const HMODULE module = reinterpret_cast<HMODULE>(static_cast<LONG_PTR>(instance));
    char path[MAX_PATH] = {};
    if (module != nullptr && GetModuleFileNameA(module, path, MAX_PATH) > 0) {
        const char* name = std::strrchr(path, '\\');
        return name != nullptr ? name + 1 : path;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(instance));
    return text;
}

std::string BstrText(BSTR text) {
    return Quote(Narrow(text));
}

} // namespace

HostApplication::HostApplication(const HostOptions& options)
    : options_(options),
      events_(new HostConnectionPoint(this, __uuidof(eolwise::IApplicationEvents), 1001,
                                      options.refuseAdvise)),
      debugger_(MakeHostObject<HostDebugger>(options.refuseAdvise)) {}

HostApplication::~HostApplication() {
    events_->Release();
}

void HostApplication::DropAll() {
    commandObject_.Reset();
    activeDocument_.Reset();
    events_->DropSinks();
    debugger_->events().DropSinks();
}

HRESULT HostApplication::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<eolwise::IApplication*>(this);
    } else if (iid == __uuidof(eolwise::IApplication) && options_.answersApplication) {
        *out = static_cast<eolwise::IApplication*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *out = static_cast<IConnectionPointContainer*>(this);
    }
    const HRESULT hr = *out != nullptr ? S_OK : E_NOINTERFACE;
    Report("call: QueryInterface(%s) -> %s", GuidName(iid).c_str(), HResultText(hr).c_str());
    if (SUCCEEDED(hr)) {
        AddRef();
    }
    return hr;
}

HRESULT HostApplication::Unoffered(int slot) {
    Report("call: application slot %d (not offered)", slot);
    return E_NOTIMPL;
}

HRESULT HostApplication::get_ActiveDocument(IDispatch** document) {
    if (document == nullptr) {
        return E_POINTER;
    }
    *document = activeDocument_.Get();
    if (*document == nullptr) {
        Report("call: ActiveDocument -> none");
        return S_OK;
    }
    (*document)->AddRef();
    Report("call: ActiveDocument -> %s", Quote(Narrow(activeDocument_->path().c_str())).c_str());
    return S_OK;
}

HRESULT HostApplication::get_Debugger(IDispatch** debugger) {
    if (debugger == nullptr) {
        return E_POINTER;
    }
    *debugger = nullptr;
    switch (options_.debugger) {
    case HostOptions::Debugger::Fails:
        Report("call: Debugger -> E_FAIL");
        return E_FAIL;
    case HostOptions::Debugger::Null:
        Report("call: Debugger -> none");
        return S_OK;
    case HostOptions::Debugger::Present:
        break;
    }
    debugger_.CopyTo(debugger);
    Report("call: Debugger -> debugger");
    return S_OK;
}

HRESULT HostApplication::AddCommandBarButton(long buttonType, BSTR commandName, long cookie) {
    Report("call: AddCommandBarButton(%ld, %s, cookie %ld)", buttonType,
           BstrText(commandName).c_str(), cookie);
    return S_OK;
}

HRESULT HostApplication::SetAddInInfo(long instance, IDispatch* commandObject, long bitmapSmall,
                                      long bitmapLarge, long cookie) {
    commandObject_ = commandObject;
    Report("call: SetAddInInfo(instance %s, %s, %ld, %ld, cookie %ld)",
           InstanceText(instance).c_str(), commandObject != nullptr ? "commands" : "null",
           bitmapSmall, bitmapLarge, cookie);
    return S_OK;
}

HRESULT HostApplication::AddCommand(BSTR commandString, BSTR methodName, long bitmapOffset,
                                    long cookie, VARIANT_BOOL* added) {
    methodName_.assign(methodName != nullptr ? methodName : L"");
    Report("call: AddCommand(%s, %s, %ld, cookie %ld) -> added %d", BstrText(commandString).c_str(),
           BstrText(methodName).c_str(), bitmapOffset, cookie, options_.addCommandResult);
    if (added != nullptr) {
        *added = options_.addCommandResult;
    }
    return S_OK;
}

HRESULT HostApplication::EnableModeless(VARIANT_BOOL enable) {
    Report("call: EnableModeless(%d)", enable);
    return S_OK;
}

HRESULT HostApplication::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT HostApplication::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(eolwise::IApplicationEvents)) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    *point = events_;
    events_->AddRef();
    return S_OK;
}

} // namespace devhost
