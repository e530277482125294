#pragma once

// The sink for the host's application events. Its one job: a DocumentSave runs the save-time
// rewrite of the saved document.

#include "host/connection_point.h"
#include "host/devstudio.h"
#include "host/dispatch_service.h"

namespace eolwise {

class Commands;

class ApplicationEvents final : public DispatchService<ApplicationEvents, IApplicationEvents> {
public:
    static constexpr char kClassName[] = "ApplicationEvents";
    static TypeInfoHolder& TypeInfo();

    ApplicationEvents();
    ~ApplicationEvents();
    ApplicationEvents(const ApplicationEvents&) = delete;
    ApplicationEvents& operator=(const ApplicationEvents&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE BeforeBuildStart() override;
    HRESULT STDMETHODCALLTYPE BuildFinish(long errors, long warnings) override;
    HRESULT STDMETHODCALLTYPE BeforeApplicationShutDown() override;
    HRESULT STDMETHODCALLTYPE DocumentOpen(IDispatch* document) override;
    HRESULT STDMETHODCALLTYPE BeforeDocumentClosing(IDispatch* document) override;
    HRESULT STDMETHODCALLTYPE DocumentSave(IDispatch* document) override;
    HRESULT STDMETHODCALLTYPE NewDocument(IDispatch* document) override;
    HRESULT STDMETHODCALLTYPE WindowActivate(IDispatch* window) override;
    HRESULT STDMETHODCALLTYPE WindowDeactivate(IDispatch* window) override;
    HRESULT STDMETHODCALLTYPE WorkspaceOpen() override;
    HRESULT STDMETHODCALLTYPE WorkspaceClose() override;
    HRESULT STDMETHODCALLTYPE NewWorkspace() override;

    // The owner holds no reference; it is cleared when the owner detaches.
    void SetOwner(Commands* owner) { owner_ = owner; }
    Subscription& subscription() { return subscription_; }

private:
    LONG references_ = 0;
    Commands* owner_ = nullptr;
    Subscription subscription_;
};

} // namespace eolwise
