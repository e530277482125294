#pragma once

// The host's debugger object: only its connection point for the debugger events matters.

#include "host_connection_point.h"

#include "fake_object.h"
#include "one_point_container.h"

namespace devhost {

class HostDebugger final
    : public framework::ComObject<HostDebugger, framework::NoLifetimeLock,
                                  UntypedDispatch<IDispatch>, OnePointContainer> {
public:
    static const framework::InterfaceEntry<HostDebugger> kInterfaces[];

    explicit HostDebugger(bool refuseAdvise);

    HostConnectionPoint& events() { return *events_.Get(); }

private:
    framework::ComPtr<HostConnectionPoint> events_;
};

} // namespace devhost
