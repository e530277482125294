#pragma once

// The host's application object, all 52 slots of IApplication, for the tests and the stand-in
// host: the slots the add-in calls work and are counted, every other one goes to Unoffered.

#include "fake_object.h"
#include "one_point_container.h"

#include "framework/owners.h"
#include "host/devstudio.h"

namespace fakes {

// Slots of IApplication that the add-in calls.
enum ApplicationSlot {
    kActiveDocument = 24,
    kDebugger = 30,
    kAddCommandBarButton = 44,
    kSetAddInInfo = 49,
    kAddCommand = 50,
    kEnableModeless = 51,
};

struct ApplicationOptions {
    // Present: the Debugger getter hands out what SetDebugger gave it, null if nothing.
    enum class Debugger { Present, Null, Fails };

    bool answersApplication = true;
    Debugger debugger = Debugger::Present;
    VARIANT_BOOL addCommandResult = VARIANT_TRUE;
};

#define FAKE_UNOFFERED(slot)                                                                       \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override {                                          \
        return Unoffered(slot);                                                                    \
    }

// Allocates nothing through operator new in any slot, so that it serves a test that exhausts
// the C++ heap.
class FakeApplication : public FakeObject<FakeApplication, UntypedDispatch<eolwise::IApplication>,
                                          OnePointContainer> {
public:
    static const framework::InterfaceEntry<FakeApplication> kInterfaces[];

    explicit FakeApplication(const ApplicationOptions& options = {}) : options_(options) {}
    virtual ~FakeApplication() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

    FAKE_UNOFFERED(7)
    FAKE_UNOFFERED(8)
    FAKE_UNOFFERED(9)
    FAKE_UNOFFERED(10)
    FAKE_UNOFFERED(11)
    FAKE_UNOFFERED(12)
    FAKE_UNOFFERED(13)
    FAKE_UNOFFERED(14)
    FAKE_UNOFFERED(15)
    FAKE_UNOFFERED(16)
    FAKE_UNOFFERED(17)
    FAKE_UNOFFERED(18)
    FAKE_UNOFFERED(19)
    FAKE_UNOFFERED(20)
    FAKE_UNOFFERED(21)
    FAKE_UNOFFERED(22)
    FAKE_UNOFFERED(23)
    HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) override;
    FAKE_UNOFFERED(25)
    FAKE_UNOFFERED(26)
    FAKE_UNOFFERED(27)
    FAKE_UNOFFERED(28)
    FAKE_UNOFFERED(29)
    HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch** debugger) override;
    FAKE_UNOFFERED(31)
    FAKE_UNOFFERED(32)
    FAKE_UNOFFERED(33)
    FAKE_UNOFFERED(34)
    FAKE_UNOFFERED(35)
    FAKE_UNOFFERED(36)
    FAKE_UNOFFERED(37)
    FAKE_UNOFFERED(38)
    FAKE_UNOFFERED(39)
    FAKE_UNOFFERED(40)
    FAKE_UNOFFERED(41)
    FAKE_UNOFFERED(42)
    FAKE_UNOFFERED(43)
    HRESULT STDMETHODCALLTYPE AddCommandBarButton(long buttonType, BSTR commandName,
                                                  long cookie) override;
    FAKE_UNOFFERED(45)
    FAKE_UNOFFERED(46)
    FAKE_UNOFFERED(47)
    FAKE_UNOFFERED(48)
    HRESULT STDMETHODCALLTYPE SetAddInInfo(long instance, IDispatch* commandObject,
                                           long bitmapSmall, long bitmapLarge,
                                           long cookie) override;
    HRESULT STDMETHODCALLTYPE AddCommand(BSTR commandString, BSTR methodName, long bitmapOffset,
                                         long cookie, VARIANT_BOOL* added) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL enable) override;

    // The document ActiveDocument hands out, kept alive by the caller: setting it takes no
    // reference, so that a test sees every call the add-in makes on it.
    void SetActiveDocument(IDispatch* document) { activeDocument_ = document; }
    void SetDebugger(IDispatch* debugger) { debugger_ = debugger; }
    void SetEvents(IConnectionPoint* events) {
        SetPoint(__uuidof(eolwise::IApplicationEvents), events);
    }

    // What the add-in handed over through SetAddInInfo, AddCommand and AddCommandBarButton.
    IDispatch* commandObject() const { return commandObject_.Get(); }
    const wchar_t* commandString() const { return Text(commandString_); }
    const wchar_t* methodName() const { return Text(methodName_); }
    const wchar_t* buttonName() const { return Text(buttonName_); }

    // The host letting go of the command object and the active document.
    virtual void DropAll();

protected:
    // A slot the add-in has no business calling.
    virtual HRESULT Unoffered(int slot);

    const ApplicationOptions& options() const { return options_; }

private:
    static const wchar_t* Text(const framework::UniqueBstr& text) {
        return text ? text.get() : L"";
    }

    ApplicationOptions options_;
    IDispatch* activeDocument_ = nullptr;
    framework::ComPtr<IDispatch> debugger_;
    framework::ComPtr<IDispatch> commandObject_;
    // BSTRs, not wide strings: their copies come from the system's allocator, not operator new.
    framework::UniqueBstr commandString_;
    framework::UniqueBstr methodName_;
    framework::UniqueBstr buttonName_;
};

#undef FAKE_UNOFFERED

} // namespace fakes
