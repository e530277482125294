#pragma once

// The add-in's command object: the host runs EolwiseCommandMethod through its IDispatch. It owns
// the application reference and the two event sinks for the time of one connection.

#include "host/devstudio.h"
#include "host/dispatch_service.h"
#include "host/icommands.h"
#include "module/server_module.h"

#include "guids.h"

#include "framework/com_object.h"

namespace eolwise {

class ApplicationEvents;
class DebuggerEvents;

class Commands final
    : public framework::ComObject<Commands, ModuleLifetime,
                                  DispatchService<Commands, ICommands, IID_ICommands>> {
public:
    static constexpr char kClassName[] = "Commands";

    // Out of line: only commands.cpp sees the sinks' classes.
    Commands();
    ~Commands();

    HRESULT STDMETHODCALLTYPE EolwiseCommandMethod() override;

    // Takes over the caller's reference to the application and subscribes the sinks. Fails only
    // when a sink cannot be made; then nothing stays subscribed.
    HRESULT AttachToApplication(IApplication* application);
    void DetachFromEvents();

    IApplication* application() const { return application_.Get(); }
    ApplicationEvents* applicationEvents() const { return applicationEvents_.Get(); }
    DebuggerEvents* debuggerEvents() const { return debuggerEvents_.Get(); }

private:
    framework::ComPtr<IApplication> application_;
    framework::ComPtr<ApplicationEvents> applicationEvents_;
    framework::ComPtr<DebuggerEvents> debuggerEvents_;
};

} // namespace eolwise
