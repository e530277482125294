#pragma once

// The sink for the host's application events: a DocumentSave runs the save-time rewrite of the
// saved document, a DocumentOpen gives the opened document its project's tab and indent sizes.

#include "host/devstudio.h"
#include "host/event_sink.h"

namespace eolwise {

class ApplicationEvents final : public EventSink<ApplicationEvents, IApplicationEvents> {
public:
    // NewHostObject passes this name to its failure hook, so a test can fail this class alone.
    static constexpr char kClassName[] = "ApplicationEvents";

    HRESULT STDMETHODCALLTYPE DocumentSave(IDispatch* document) override;
    HRESULT STDMETHODCALLTYPE DocumentOpen(IDispatch* document) override;

    HRESULT STDMETHODCALLTYPE BeforeBuildStart() override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE BuildFinish(long, long) override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE BeforeApplicationShutDown() override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE BeforeDocumentClosing(IDispatch*) override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE NewDocument(IDispatch*) override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE WindowActivate(IDispatch*) override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE WindowDeactivate(IDispatch*) override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE WorkspaceOpen() override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE WorkspaceClose() override { return Ignore(); }
    HRESULT STDMETHODCALLTYPE NewWorkspace() override { return Ignore(); }
};

} // namespace eolwise
