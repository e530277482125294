#pragma once

// The add-in's command object: the host runs EolwiseCommandMethod through its IDispatch. It owns
// the application reference and the two event sinks for the time of one connection.

#include "host/devstudio.h"
#include "host/dispatch_service.h"
#include "host/icommands.h"

#include <wrl/client.h>

namespace eolwise {

class ApplicationEvents;
class DebuggerEvents;

class Commands final : public DispatchService<Commands, ICommands> {
public:
    static constexpr char kClassName[] = "Commands";
    static TypeInfoHolder& TypeInfo();

    // A new object holding its creator's first reference; E_OUTOFMEMORY when none can be made.
    static HRESULT Create(Commands** commands);

    Commands();
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE EolwiseCommandMethod() override;

    // Takes over the caller's reference to the application and subscribes the sinks. Fails only
    // when a sink cannot be made; then nothing stays subscribed.
    HRESULT AttachToApplication(IApplication* application);
    void DetachFromEvents();

    IApplication* application() const { return application_.Get(); }
    ApplicationEvents* applicationEvents() const { return applicationEvents_.Get(); }
    DebuggerEvents* debuggerEvents() const { return debuggerEvents_.Get(); }

private:
    LONG references_ = 0;
    Microsoft::WRL::ComPtr<IApplication> application_;
    Microsoft::WRL::ComPtr<ApplicationEvents> applicationEvents_;
    Microsoft::WRL::ComPtr<DebuggerEvents> debuggerEvents_;
};

} // namespace eolwise
