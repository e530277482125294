#include "host_debugger.h"

#include "host/devstudio.h"

namespace devhost {

const framework::InterfaceEntry<HostDebugger> HostDebugger::kInterfaces[] = {
    framework::Answer<IDispatch, HostDebugger>(IID_IUnknown),
    framework::Answer<IDispatch, HostDebugger>(IID_IDispatch),
    framework::Answer<IConnectionPointContainer, HostDebugger>(IID_IConnectionPointContainer),
    {},
};

// Debugger cookies start far from the application's, so a report tells them apart.
HostDebugger::HostDebugger(bool refuseAdvise)
    : events_(framework::NewObject<HostConnectionPoint>(this, __uuidof(eolwise::IDebuggerEvents),
                                                        2001, refuseAdvise)) {
    SetPoint(__uuidof(eolwise::IDebuggerEvents), events_.Get());
}

} // namespace devhost
