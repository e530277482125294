#include "host_debugger.h"

#include "host_log.h"

#include "host/devstudio.h"

#include <olectl.h>

namespace devhost {

// Debugger cookies start far from the application's, so a report tells them apart.
HostDebugger::HostDebugger(bool refuseAdvise)
    : events_(
          new HostConnectionPoint(this, __uuidof(eolwise::IDebuggerEvents), 2001, refuseAdvise)) {}

HostDebugger::~HostDebugger() {
    events_->Release();
}

HRESULT HostDebugger::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *out = static_cast<IConnectionPointContainer*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT HostDebugger::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT HostDebugger::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(eolwise::IDebuggerEvents)) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    *point = events_;
    events_->AddRef();
    return S_OK;
}

} // namespace devhost
