#include "host/commands.h"

#include "framework/module_state.h"
#include "host/application_events.h"
#include "host/debugger_events.h"
#include "host/host_allocation.h"
#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"
#include "settings/mode_setting.h"
#include "ui/options_dialog.h"

namespace eolwise {

using framework::ComPtr;

Commands::Commands() = default;
Commands::~Commands() = default;

HRESULT Commands::AttachToApplication(IApplication* application) {
    // Taken over before anything can fail, so the caller must not release the reference even when
    // attaching fails.
    application_ = framework::Adopt(application);

    applicationEvents_ = NewHostObject<ApplicationEvents>();
    if (applicationEvents_ == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Set before Advise, since the host may deliver an event as soon as the sink is advised.
    applicationEvents_->SetOwner(this);
    applicationEvents_->subscription().Advise(
        application_.Get(), __uuidof(IApplicationEvents),
        static_cast<IApplicationEvents*>(applicationEvents_.Get()));

    ComPtr<IDispatch> debugger;
    if (FAILED(application_->get_Debugger(&debugger)) || debugger == nullptr) {
        // A missing debugger object is no failure: the application sink alone carries the add-in's
        // work.
        return S_OK;
    }
    debuggerEvents_ = NewHostObject<DebuggerEvents>();
    if (debuggerEvents_ == nullptr) {
        DetachFromEvents();
        return E_OUTOFMEMORY;
    }
    debuggerEvents_->SetOwner(this);
    debuggerEvents_->subscription().Advise(debugger.Get(), __uuidof(IDebuggerEvents),
                                           static_cast<IDebuggerEvents*>(debuggerEvents_.Get()));
    return S_OK;
}

void Commands::DetachFromEvents() {
    if (applicationEvents_ != nullptr) {
        applicationEvents_->subscription().Unadvise(application_.Get(),
                                                    __uuidof(IApplicationEvents));
        // The host may still hold a reference to the sink, so its back pointer must not outlive
        // this object.
        applicationEvents_->SetOwner(nullptr);
        applicationEvents_.Reset();
    }
    if (debuggerEvents_ != nullptr) {
        ComPtr<IDispatch> debugger;
        application_->get_Debugger(&debugger);
        if (debugger != nullptr) {
            debuggerEvents_->subscription().Unadvise(debugger.Get(), __uuidof(IDebuggerEvents));
        }
        debuggerEvents_->SetOwner(nullptr);
        debuggerEvents_.Reset();
    }
}

HRESULT Commands::EolwiseCommandMethod() {
    MANAGE_MODULE_STATE();
    application_->EnableModeless(VARIANT_FALSE);
    {
        OptionsDialog dialog(nullptr);
        dialog.DoModal();
    }
    application_->EnableModeless(VARIANT_TRUE);
    SaveModeToRegistry();
    SaveEditorConfigSettingToRegistry();
    SaveGitAttributesSettingToRegistry();
    return S_OK;
}

} // namespace eolwise
