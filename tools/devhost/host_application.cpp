#include "host_application.h"

#include "host_documents.h"
#include "host_log.h"
#include "host_names.h"

#include <cstdio>
#include <cstring>

namespace devhost {

namespace {

// Takes the number as a module handle and gives the file name without its folder. If it is 0 or
// names no loaded module, the number itself is shown, 0 as 0x00000000.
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

enum : DISPID { kDocuments = 1 };

const Member kMembers[] = {
    {L"Documents", kDocuments},
};

} // namespace

// The connection point and the debugger are members of this class, made after the base is
// constructed, so they are handed to it in the body.
HostApplication::HostApplication(const HostOptions& options)
    : FakeApplication(options),
      events_(framework::NewObject<HostConnectionPoint>(this, __uuidof(eolwise::IApplicationEvents),
                                                        1001, options.refuseAdvise)),
      debugger_(framework::NewObject<HostDebugger>(options.refuseAdvise)) {
    SetEvents(events_.Get());
    SetDebugger(debugger_.Get());
}

void HostApplication::DropAll() {
    FakeApplication::DropAll();
    activeDocument_ = nullptr;
    documents_.clear();
    events_->DropSinks();
    debugger_->events().DropSinks();
}

// The base answers the getter, while the copy kept here lets the report name the path. Both must
// change together.
void HostApplication::SetActiveDocument(HostDocument* document) {
    FakeApplication::SetActiveDocument(document);
    activeDocument_ = document;
}

HostDocument* HostApplication::Document(const std::wstring& path, HostDocument::Kind kind) {
    for (const auto& document : documents_) {
        if (document->path() == path) {
            return document.Get();
        }
    }
    documents_.push_back(framework::NewObject<HostDocument>(path, kind));
    return documents_.back().Get();
}

HRESULT HostApplication::QueryInterface(REFIID iid, void** out) {
    const HRESULT hr = FakeApplication::QueryInterface(iid, out);
    Report("call: QueryInterface(%s) -> %s", GuidName(iid).c_str(), HResultText(hr).c_str());
    return hr;
}

HRESULT HostApplication::Unoffered(int slot) {
    Report("call: application slot %d (not offered)", slot);
    return FakeApplication::Unoffered(slot);
}

HRESULT HostApplication::get_ActiveDocument(IDispatch** document) {
    const HRESULT hr = FakeApplication::get_ActiveDocument(document);
    if (activeDocument_ == nullptr) {
        Report("call: ActiveDocument -> none");
    } else {
        Report("call: ActiveDocument -> %s",
               Quote(Narrow(activeDocument_->path().c_str())).c_str());
    }
    return hr;
}

HRESULT HostApplication::get_Debugger(IDispatch** debugger) {
    const HRESULT hr = FakeApplication::get_Debugger(debugger);
    if (FAILED(hr)) {
        Report("call: Debugger -> %s", HResultText(hr).c_str());
    } else {
        // Success with a null debugger is a case of its own, reported as none. The pointer is read
        // on success alone.
        Report("call: Debugger -> %s", *debugger != nullptr ? "debugger" : "none");
    }
    return hr;
}

HRESULT HostApplication::AddCommandBarButton(long buttonType, BSTR commandName, long cookie) {
    Report("call: AddCommandBarButton(%ld, %s, cookie %ld)", buttonType,
           BstrText(commandName).c_str(), cookie);
    return FakeApplication::AddCommandBarButton(buttonType, commandName, cookie);
}

HRESULT HostApplication::SetAddInInfo(long instance, IDispatch* commandObject, long bitmapSmall,
                                      long bitmapLarge, long cookie) {
    Report("call: SetAddInInfo(instance %s, %s, %ld, %ld, cookie %ld)",
           InstanceText(instance).c_str(), commandObject != nullptr ? "commands" : "null",
           bitmapSmall, bitmapLarge, cookie);
    return FakeApplication::SetAddInInfo(instance, commandObject, bitmapSmall, bitmapLarge, cookie);
}

HRESULT HostApplication::AddCommand(BSTR commandString, BSTR methodName, long bitmapOffset,
                                    long cookie, VARIANT_BOOL* added) {
    // The value comes from the options because the base has not yet filled in added.
    Report("call: AddCommand(%s, %s, %ld, cookie %ld) -> added %d", BstrText(commandString).c_str(),
           BstrText(methodName).c_str(), bitmapOffset, cookie, options().addCommandResult);
    return FakeApplication::AddCommand(commandString, methodName, bitmapOffset, cookie, added);
}

HRESULT HostApplication::EnableModeless(VARIANT_BOOL enable) {
    Report("call: EnableModeless(%d)", enable);
    return FakeApplication::EnableModeless(enable);
}

HRESULT HostApplication::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return FindMembers(kMembers, names, count, ids);
}

HRESULT HostApplication::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                VARIANT* result, EXCEPINFO*, UINT*) {
    if (member != kDocuments || (flags & DISPATCH_PROPERTYGET) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (parameters == nullptr || result == nullptr) {
        return E_POINTER;
    }
    if (parameters->cArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    VariantInit(result);
    framework::ComPtr<HostDocuments> collection = framework::NewObject<HostDocuments>(documents_);
    if (!collection) {
        return E_OUTOFMEMORY;
    }
    result->vt = VT_DISPATCH;
    result->pdispVal = collection.Detach();
    Report("call: Documents -> %zu open", documents_.size());
    return S_OK;
}

} // namespace devhost
