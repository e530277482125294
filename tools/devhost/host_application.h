#pragma once

// The stand-in host's application object: the slots the add-in calls work and are reported,
// every other slot reports that it was called and fails.

#include "host_connection_point.h"
#include "host_debugger.h"
#include "host_document.h"
#include "ref_counted.h"
#include "untyped_dispatch.h"

#include "host/devstudio.h"

#include <ocidl.h>
#include <wrl/client.h>

#include <string>

namespace devhost {

struct HostOptions {
    enum class Debugger { Present, Null, Fails };

    bool answersApplication = true;
    Debugger debugger = Debugger::Present;
    VARIANT_BOOL addCommandResult = VARIANT_TRUE;
    bool refuseAdvise = false;
};

#define DEVHOST_UNOFFERED(slot)                                                                    \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override {                                          \
        return Unoffered(slot);                                                                    \
    }

class HostApplication final : public eolwise::IApplication,
                              public IConnectionPointContainer,
                              public RefCounted {
public:
    explicit HostApplication(const HostOptions& options);
    ~HostApplication() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    DEVHOST_REFERENCES

    DEVHOST_UNTYPED_DISPATCH

    DEVHOST_UNOFFERED(7)
    DEVHOST_UNOFFERED(8)
    DEVHOST_UNOFFERED(9)
    DEVHOST_UNOFFERED(10)
    DEVHOST_UNOFFERED(11)
    DEVHOST_UNOFFERED(12)
    DEVHOST_UNOFFERED(13)
    DEVHOST_UNOFFERED(14)
    DEVHOST_UNOFFERED(15)
    DEVHOST_UNOFFERED(16)
    DEVHOST_UNOFFERED(17)
    DEVHOST_UNOFFERED(18)
    DEVHOST_UNOFFERED(19)
    DEVHOST_UNOFFERED(20)
    DEVHOST_UNOFFERED(21)
    DEVHOST_UNOFFERED(22)
    DEVHOST_UNOFFERED(23)
    HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) override;
    DEVHOST_UNOFFERED(25)
    DEVHOST_UNOFFERED(26)
    DEVHOST_UNOFFERED(27)
    DEVHOST_UNOFFERED(28)
    DEVHOST_UNOFFERED(29)
    HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch** debugger) override;
    DEVHOST_UNOFFERED(31)
    DEVHOST_UNOFFERED(32)
    DEVHOST_UNOFFERED(33)
    DEVHOST_UNOFFERED(34)
    DEVHOST_UNOFFERED(35)
    DEVHOST_UNOFFERED(36)
    DEVHOST_UNOFFERED(37)
    DEVHOST_UNOFFERED(38)
    DEVHOST_UNOFFERED(39)
    DEVHOST_UNOFFERED(40)
    DEVHOST_UNOFFERED(41)
    DEVHOST_UNOFFERED(42)
    DEVHOST_UNOFFERED(43)
    HRESULT STDMETHODCALLTYPE AddCommandBarButton(long buttonType, BSTR commandName,
                                                  long cookie) override;
    DEVHOST_UNOFFERED(45)
    DEVHOST_UNOFFERED(46)
    DEVHOST_UNOFFERED(47)
    DEVHOST_UNOFFERED(48)
    HRESULT STDMETHODCALLTYPE SetAddInInfo(long instance, IDispatch* commandObject,
                                           long bitmapSmall, long bitmapLarge,
                                           long cookie) override;
    HRESULT STDMETHODCALLTYPE AddCommand(BSTR commandString, BSTR methodName, long bitmapOffset,
                                         long cookie, VARIANT_BOOL* added) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL enable) override;

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    void SetActiveDocument(HostDocument* document) { activeDocument_ = document; }
    HostConnectionPoint& events() { return *events_; }
    HostDebugger& debugger() { return *debugger_.Get(); }
    // What the add-in handed over through SetAddInInfo and AddCommand.
    IDispatch* commandObject() const { return commandObject_.Get(); }
    const std::wstring& methodName() const { return methodName_; }
    // The host letting go of the command object, the documents and every advised sink.
    void DropAll();

private:
    HRESULT Unoffered(int slot);

    HostOptions options_;
    HostConnectionPoint* events_;
    Microsoft::WRL::ComPtr<HostDebugger> debugger_;
    Microsoft::WRL::ComPtr<HostDocument> activeDocument_;
    Microsoft::WRL::ComPtr<IDispatch> commandObject_;
    std::wstring methodName_;
};

#undef DEVHOST_UNOFFERED

} // namespace devhost
