#pragma once

// The sink for the host's debugger events, which the add-in subscribes to and ignores.

#include "host/devstudio.h"
#include "host/event_sink.h"

namespace eolwise {

class DebuggerEvents final : public EventSink<DebuggerEvents, IDebuggerEvents> {
public:
    static constexpr char kClassName[] = "DebuggerEvents";

    HRESULT STDMETHODCALLTYPE BreakpointHit(IDispatch*) override { return Ignore(); }
};

} // namespace eolwise
