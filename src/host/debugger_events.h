#pragma once

// The sink for the host's debugger events, which the add-in subscribes to and ignores.

#include "host/connection_point.h"
#include "host/devstudio.h"
#include "host/dispatch_service.h"

namespace eolwise {

class Commands;

class DebuggerEvents final : public DispatchService<DebuggerEvents, IDebuggerEvents> {
public:
    static constexpr char kClassName[] = "DebuggerEvents";
    static TypeInfoHolder& TypeInfo();

    DebuggerEvents();
    ~DebuggerEvents();
    DebuggerEvents(const DebuggerEvents&) = delete;
    DebuggerEvents& operator=(const DebuggerEvents&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE BreakpointHit(IDispatch* breakpoint) override;

    // The owner holds no reference; it is cleared when the owner detaches.
    void SetOwner(Commands* owner) { owner_ = owner; }
    Subscription& subscription() { return subscription_; }

private:
    LONG references_ = 0;
    Commands* owner_ = nullptr;
    Subscription subscription_;
};

} // namespace eolwise
