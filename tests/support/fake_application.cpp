/*
 * Plays the host's side of the calls an add-in makes on the application object. Each method here
 * that stands for a slot counts the call under its slot number before it checks arguments, so
 * failed calls are counted too. What the add-in passes in is kept for the tests to read, while
 * ApplicationOptions decides which answers fail or come back empty. The active document is
 * borrowed, whereas the command object is held until DropAll.
 */
#include "fake_application.h"

namespace fakes {

namespace {

// Copies by stored length, so embedded zeros survive. Null stays null, and the accessors then show
// it as an empty text.
framework::UniqueBstr Copy(BSTR text) {
    return framework::UniqueBstr(text != nullptr ? SysAllocStringLen(text, SysStringLen(text))
                                                 : nullptr);
}

} // namespace

// IUnknown and IDispatch are both answered through the IApplication base, so a caller gets one
// identity although the connection point container is a second base. The empty entry ends the
// table.
const framework::InterfaceEntry<FakeApplication> FakeApplication::kInterfaces[] = {
    framework::Answer<eolwise::IApplication, FakeApplication>(IID_IUnknown),
    framework::Answer<eolwise::IApplication, FakeApplication>(IID_IDispatch),
    framework::Answer<eolwise::IApplication, FakeApplication>(__uuidof(eolwise::IApplication)),
    framework::Answer<IConnectionPointContainer, FakeApplication>(IID_IConnectionPointContainer),
    {},
};

// Refuses only IApplication, and only when the options say so; IUnknown and IDispatch still
// succeed. The refusal is counted here as slot 0, since it never reaches the base. A null out is
// left to the base.
HRESULT FakeApplication::QueryInterface(REFIID iid, void** out) {
    if (!options_.answersApplication && out != nullptr &&
        IsEqualIID(iid, __uuidof(eolwise::IApplication))) {
        calls_.Count(0);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return FakeObject::QueryInterface(iid, out);
}

HRESULT FakeApplication::Unoffered(int slot) {
    calls_.Count(slot);
    return E_NOTIMPL;
}

HRESULT FakeApplication::get_ActiveDocument(IDispatch** document) {
    calls_.Count(kActiveDocument);
    if (document == nullptr) {
        return E_POINTER;
    }
    *document = activeDocument_;
    // The caller receives a reference of its own to release. With no document set, it gets null
    // and still S_OK.
    if (activeDocument_ != nullptr) {
        activeDocument_->AddRef();
    }
    return S_OK;
}

HRESULT FakeApplication::get_Debugger(IDispatch** debugger) {
    calls_.Count(kDebugger);
    if (debugger == nullptr) {
        return E_POINTER;
    }
    *debugger = nullptr;
    // Fails and Null both leave the caller's pointer null; only the returned status tells them
    // apart.
    switch (options_.debugger) {
    case ApplicationOptions::Debugger::Fails:
        return E_FAIL;
    case ApplicationOptions::Debugger::Null:
        return S_OK;
    case ApplicationOptions::Debugger::Present:
        break;
    }
    return debugger_.CopyTo(debugger);
}

HRESULT FakeApplication::AddCommandBarButton(long, BSTR commandName, long) {
    calls_.Count(kAddCommandBarButton);
    buttonName_ = Copy(commandName);
    return S_OK;
}

HRESULT FakeApplication::SetAddInInfo(long, IDispatch* commandObject, long, long, long) {
    calls_.Count(kSetAddInInfo);
    commandObject_ = commandObject;
    return S_OK;
}

HRESULT FakeApplication::AddCommand(BSTR commandString, BSTR methodName, long, long,
                                    VARIANT_BOOL* added) {
    calls_.Count(kAddCommand);
    commandString_ = Copy(commandString);
    methodName_ = Copy(methodName);
    // A refusal travels through this flag alone: the call returns S_OK even when the flag is
    // VARIANT_FALSE.
    if (added != nullptr) {
        *added = options_.addCommandResult;
    }
    return S_OK;
}

HRESULT FakeApplication::EnableModeless(VARIANT_BOOL) {
    calls_.Count(kEnableModeless);
    return S_OK;
}

void FakeApplication::DropAll() {
    commandObject_.Reset();
    // Only forgotten, not released, because SetActiveDocument took no reference.
    activeDocument_ = nullptr;
}

} // namespace fakes
