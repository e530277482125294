#pragma once

// The host's debugger object: only its connection point for the debugger events matters.

#include "host_connection_point.h"
#include "ref_counted.h"
#include "untyped_dispatch.h"

#include <oaidl.h>
#include <ocidl.h>
#include <wrl/client.h>

namespace devhost {

class HostDebugger final : public IDispatch, public IConnectionPointContainer, public RefCounted {
public:
    explicit HostDebugger(bool refuseAdvise);
    ~HostDebugger() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    DEVHOST_REFERENCES

    DEVHOST_UNTYPED_DISPATCH

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HostConnectionPoint& events() { return *events_; }

private:
    HostConnectionPoint* events_;
};

} // namespace devhost
