#include "host/ds_add_in.h"

#include "framework/module_state.h"
#include "framework/owners.h"
#include "framework/result.h"
#include "convert/rewrite_recovery.h"
#include "host/commands.h"
#include "host/document_indentation.h"
#include "host/host_allocation.h"
#include "host/rewrite_note_value.h"
#include "host/save_rewrite.h"
#include "resource.h"
#include "settings/editorconfig_setting.h"

namespace eolwise {

namespace {

using framework::ComPtr;
using framework::UniqueBstr;

constexpr char kCommandName[] = "EolwiseCommand";
// The host runs the method by this name through IDispatch, so it must match the one in the dual
// interface.
constexpr char kMethodName[] = "EolwiseCommandMethod";

UniqueBstr AnsiToBstr(const char* text) {
    const int source = lstrlenA(text);
    // The source length leaves out the null, so neither call converts one; SysAllocStringLen adds
    // the terminator itself.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, source, nullptr, 0);
    UniqueBstr converted(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (converted) {
        MultiByteToWideChar(CP_ACP, 0, text, source, converted.get(), length);
    }
    return converted;
}

// The command name followed directly by the command's texts from the string table. Built on the
// stack: nothing on the way to the host may throw.
UniqueBstr CommandString() {
    char text[512] = {};
    // The 14 characters of the name without its null: the resource text starts at text + 14, over
    // that null, with 498 bytes left.
    constexpr int name = sizeof(kCommandName) - 1;
    lstrcpynA(text, kCommandName, sizeof(text));
    LoadStringA(framework::ResourceInstance(), IDS_CMD_EOLWISE, text + name, sizeof(text) - name);
    return AnsiToBstr(text);
}

} // namespace

const framework::InterfaceEntry<DSAddIn> DSAddIn::kInterfaces[] = {
    framework::Answer<IDSAddIn, DSAddIn>(IID_IUnknown),
    framework::Answer<IDSAddIn, DSAddIn>(__uuidof(IDSAddIn)),
    {},
};

HRESULT DSAddIn::OnConnection(IApplication* application, VARIANT_BOOL firstTime, long cookie,
                              VARIANT_BOOL* connected) {
    MANAGE_MODULE_STATE();
    RETURN_HR_IF(E_POINTER, connected == nullptr);
    *connected = VARIANT_FALSE;
    ComPtr<IApplication> host;
    if (application == nullptr || FAILED(application->QueryInterface(IID_PPV_ARGS(&host))) ||
        host == nullptr) {
        return S_OK;
    }
    cookie_ = cookie;
    // A rewrite that a host left unended when it died is recovered before this one saves.
    ShowSaveReport(RecoverInterruptedSaves(RewriteJournalPlace()));

    ComPtr<Commands> commands = NewHostObject<Commands>();
    RETURN_HR_IF(E_OUTOFMEMORY, commands == nullptr);
    IApplication* const app = host.Get();
    RETURN_IF_FAILED(commands->AttachToApplication(host.Detach()));
    commands_ = commands.Detach();
    // With the sinks live, a document opened from here on hears DocumentOpen; those open already
    // are walked now.
    if (FollowEditorConfig) {
        ApplyIndentationToOpenDocuments(app);
    }

    app->SetAddInInfo(static_cast<long>(reinterpret_cast<LONG_PTR>(framework::ResourceInstance())),
                      static_cast<ICommands*>(commands_), IDB_TOOLBAR_SMALL, IDB_TOOLBAR_LARGE,
                      cookie_);

    const UniqueBstr commandString = CommandString();
    const UniqueBstr methodName = AnsiToBstr(kMethodName);
    const UniqueBstr commandName = AnsiToBstr(kCommandName);
    VARIANT_BOOL added = VARIANT_FALSE;
    app->AddCommand(commandString.get(), methodName.get(), 0, cookie_, &added);
    if (added == VARIANT_FALSE) {
        return S_OK;
    }
    if (firstTime == VARIANT_TRUE) {
        app->AddCommandBarButton(1, commandName.get(), cookie_);
    }
    *connected = VARIANT_TRUE;
    return S_OK;
}

HRESULT DSAddIn::OnDisconnection(VARIANT_BOOL) {
    MANAGE_MODULE_STATE();
    if (commands_ != nullptr) {
        // The sinks point back at Commands without a reference, so they are detached before the
        // release that may destroy it.
        commands_->DetachFromEvents();
        commands_->Release();
        commands_ = nullptr;
    }
    return S_OK;
}

HRESULT CreateDSAddIn(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    // The first reference goes when the creator returns: a refused interface leaves no object.
    const ComPtr<DSAddIn> addIn = NewHostObject<DSAddIn>();
    RETURN_HR_IF(E_OUTOFMEMORY, addIn == nullptr);
    return addIn->QueryInterface(iid, out);
}

} // namespace eolwise
