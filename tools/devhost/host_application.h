#pragma once

// The stand-in host's application object: the tests' fake application with the host's event
// source, debugger and open documents, reporting every call the add-in makes.

#include "host_connection_point.h"
#include "host_debugger.h"
#include "host_document.h"

#include "fake_application.h"

#include <string>
#include <vector>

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
    // Documents is reached by name only, as a script reaches it.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    void SetActiveDocument(HostDocument* document);
    // The open document of that path, opened as kind if it is not open yet.
    HostDocument* Document(const std::wstring& path,
                           HostDocument::Kind kind = HostDocument::Kind::Text);
    const std::vector<framework::ComPtr<HostDocument>>& documents() const { return documents_; }
    HostConnectionPoint& events() { return *events_.Get(); }
    HostDebugger& debugger() { return *debugger_.Get(); }
    // The host letting go of the command object, the documents and every advised sink.
    void DropAll() override;

private:
    HRESULT Unoffered(int slot) override;

    framework::ComPtr<HostConnectionPoint> events_;
    framework::ComPtr<HostDebugger> debugger_;
    HostDocument* activeDocument_ = nullptr;
    std::vector<framework::ComPtr<HostDocument>> documents_;
};

} // namespace devhost
