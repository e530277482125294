#include "host/application_events.h"

#include "convert/save_rewrite.h"
#include "framework/module_state.h"
#include "host/commands.h"
#include "module/server_module.h"

namespace eolwise {

TypeInfoHolder& ApplicationEvents::TypeInfo() {
    static TypeInfoHolder holder(__uuidof(IApplicationEvents));
    return holder;
}

ApplicationEvents::ApplicationEvents() {
    ModuleLock();
}

ApplicationEvents::~ApplicationEvents() {
    ModuleUnlock();
}

HRESULT ApplicationEvents::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IApplicationEvents)) {
        *out = static_cast<IApplicationEvents*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ApplicationEvents::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG ApplicationEvents::Release() {
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT ApplicationEvents::DocumentSave(IDispatch* document) {
    MANAGE_MODULE_STATE();
    if (owner_ != nullptr) {
        RewriteSavedDocument(owner_->application(), document);
    }
    return S_OK;
}

HRESULT ApplicationEvents::BeforeBuildStart() {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::BuildFinish(long, long) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::BeforeApplicationShutDown() {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::DocumentOpen(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::BeforeDocumentClosing(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::NewDocument(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::WindowActivate(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::WindowDeactivate(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::WorkspaceOpen() {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::WorkspaceClose() {
    MANAGE_MODULE_STATE();
    return S_OK;
}

HRESULT ApplicationEvents::NewWorkspace() {
    MANAGE_MODULE_STATE();
    return S_OK;
}

} // namespace eolwise
