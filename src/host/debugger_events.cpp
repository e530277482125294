/*
 * Gives the debugger event sink its identity, reference count and empty event handler. Each object
 * holds a module lock from constructor to destructor, and the last Release deletes it.
 */
#include "host/debugger_events.h"

#include "framework/module_state.h"
#include "module/server_module.h"

namespace eolwise {

TypeInfoHolder& DebuggerEvents::TypeInfo() {
    // Made on the first call and shared by all sinks of this class.
    static TypeInfoHolder holder(__uuidof(IDebuggerEvents));
    return holder;
}

DebuggerEvents::DebuggerEvents() {
    ModuleLock();
}

DebuggerEvents::~DebuggerEvents() {
    ModuleUnlock();
}

HRESULT DebuggerEvents::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IDebuggerEvents)) {
        *out = static_cast<IDebuggerEvents*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG DebuggerEvents::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG DebuggerEvents::Release() {
    // Kept in a local because the member is gone after delete this.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT DebuggerEvents::BreakpointHit(IDispatch*) {
    MANAGE_MODULE_STATE();
    return S_OK;
}

} // namespace eolwise
