#pragma once

// The stand-in host's application object: the tests' fake application with the host's event
// source and debugger, reporting every call the add-in makes.

#include "host_connection_point.h"
#include "host_debugger.h"
#include "host_document.h"

#include "fake_application.h"

namespace devhost {

struct HostOptions : fakes::ApplicationOptions {
    bool refuseAdvise = false;
};

class HostApplication final : public fakes::FakeApplication {
public:
    explicit HostApplication(const HostOptions& options);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) override;
    HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch** debugger) override;
    HRESULT STDMETHODCALLTYPE AddCommandBarButton(long buttonType, BSTR commandName,
                                                  long cookie) override;
    HRESULT STDMETHODCALLTYPE SetAddInInfo(long instance, IDispatch* commandObject,
                                           long bitmapSmall, long bitmapLarge,
                                           long cookie) override;
    HRESULT STDMETHODCALLTYPE AddCommand(BSTR commandString, BSTR methodName, long bitmapOffset,
                                         long cookie, VARIANT_BOOL* added) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL enable) override;

    void SetActiveDocument(HostDocument* document);
    HostConnectionPoint& events() { return *events_.Get(); }
    HostDebugger& debugger() { return *debugger_.Get(); }
    // The host letting go of the command object, the documents and every advised sink.
    void DropAll() override;

private:
    HRESULT Unoffered(int slot) override;

    framework::ComPtr<HostConnectionPoint> events_;
    framework::ComPtr<HostDebugger> debugger_;
    HostDocument* activeDocument_ = nullptr;
};

} // namespace devhost
