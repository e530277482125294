/*
 * Describes the host's COM interfaces by v-table layout, so that calls to the application and
 * event calls from it land in the right slots. Slots count from 0: IUnknown takes 0 to 2 and
 * IDispatch 3 to 6, so the first method after IDispatch is slot 7. The order of declarations is
 * the binary contract: adding, removing or moving one shifts those after it. The host calls
 * IDSAddIn, which brings the add-in its IApplication; the sinks implement the two event
 * interfaces.
 */
#pragma once

// The host's automation interfaces as the add-in uses them. Only the slots the add-in calls or
// implements are named; the others keep their places in the v-table as placeholders.

#include <windows.h>
#include <oaidl.h>

namespace eolwise {

struct IApplication;

// The active document as the host hands it out: slot 8 is its FullName getter.
struct IGenericDocument : public IDispatch {
    // Fills slot 7 so that get_FullName falls on slot 8.
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) = 0;
};

// The number only makes the name unique; the position comes from the order of use. No parameters
// are declared, so a placeholder must not be called.
#define EOLWISE_RESERVED(slot) virtual HRESULT STDMETHODCALLTYPE Reserved##slot() = 0

struct IApplication : public IDispatch {
    EOLWISE_RESERVED(7);
    EOLWISE_RESERVED(8);
    EOLWISE_RESERVED(9);
    EOLWISE_RESERVED(10);
    EOLWISE_RESERVED(11);
    EOLWISE_RESERVED(12);
    EOLWISE_RESERVED(13);
    EOLWISE_RESERVED(14);
    EOLWISE_RESERVED(15);
    EOLWISE_RESERVED(16);
    EOLWISE_RESERVED(17);
    EOLWISE_RESERVED(18);
    EOLWISE_RESERVED(19);
    EOLWISE_RESERVED(20);
    EOLWISE_RESERVED(21);
    EOLWISE_RESERVED(22);
    EOLWISE_RESERVED(23);
    // The save-time rewrite asks for this when the event brought no document, and tests the
    // pointer rather than the result.
    virtual HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) = 0; // 24
    EOLWISE_RESERVED(25);
    EOLWISE_RESERVED(26);
    EOLWISE_RESERVED(27);
    EOLWISE_RESERVED(28);
    EOLWISE_RESERVED(29);
    virtual HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch** debugger) = 0; // 30
    EOLWISE_RESERVED(31);
    EOLWISE_RESERVED(32);
    EOLWISE_RESERVED(33);
    EOLWISE_RESERVED(34);
    EOLWISE_RESERVED(35);
    EOLWISE_RESERVED(36);
    EOLWISE_RESERVED(37);
    EOLWISE_RESERVED(38);
    EOLWISE_RESERVED(39);
    EOLWISE_RESERVED(40);
    EOLWISE_RESERVED(41);
    EOLWISE_RESERVED(42);
    EOLWISE_RESERVED(43);
    virtual HRESULT STDMETHODCALLTYPE AddCommandBarButton(long buttonType, BSTR commandName,
                                                          long cookie) = 0; // 44
    EOLWISE_RESERVED(45);
    EOLWISE_RESERVED(46);
    EOLWISE_RESERVED(47);
    EOLWISE_RESERVED(48);
    // The module handle travels as a long, and the bitmaps as resource ids within that module.
    virtual HRESULT STDMETHODCALLTYPE SetAddInInfo(long instance, IDispatch* commandObject,
                                                   long bitmapSmall, long bitmapLarge,
                                                   long cookie) = 0; // 49
    // OnConnection goes by added, not by the HRESULT, to learn whether the command was accepted.
    virtual HRESULT STDMETHODCALLTYPE AddCommand(BSTR commandString, BSTR methodName,
                                                 long bitmapOffset, long cookie,
                                                 VARIANT_BOOL* added) = 0;     // 50
    // VARIANT_FALSE before the options dialog and VARIANT_TRUE after it; the calls must stay
    // paired.
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL enable) = 0; // 51
};

#undef EOLWISE_RESERVED

// Implemented by the add-in and called by the host, so an event needs its place here whether
// handled or not: DocumentSave is the sixth method, slot 7 + 5 = 12.
struct IApplicationEvents : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE BeforeBuildStart() = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildFinish(long errors, long warnings) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeforeApplicationShutDown() = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentOpen(IDispatch* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeforeDocumentClosing(IDispatch* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentSave(IDispatch* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE NewDocument(IDispatch* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE WindowActivate(IDispatch* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE WindowDeactivate(IDispatch* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE WorkspaceOpen() = 0;
    virtual HRESULT STDMETHODCALLTYPE WorkspaceClose() = 0;
    virtual HRESULT STDMETHODCALLTYPE NewWorkspace() = 0;
};

struct IDebuggerEvents : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE BreakpointHit(IDispatch* breakpoint) = 0;
};

// Derives from IUnknown directly, so OnConnection is slot 3 and OnDisconnection slot 4.
struct IDSAddIn : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IApplication* application,
                                                   VARIANT_BOOL firstTime, long cookie,
                                                   VARIANT_BOOL* connected) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(VARIANT_BOOL lastTime) = 0;
};

} // namespace eolwise

// Ties each IID to its type for __uuidof and IID_PPV_ARGS. These stand at global scope, hence the
// qualified names. IGenericDocument has no IID here and is reached by a cast.
__CRT_UUID_DECL(eolwise::IApplication, 0xEC1D73A1, 0x8CC4, 0x11CF, 0x9B, 0xE9, 0x00, 0xA0, 0xC9,
                0x0A, 0x63, 0x2C)
__CRT_UUID_DECL(eolwise::IApplicationEvents, 0x8EA3F900, 0x4A9F, 0x11CF, 0x8E, 0x4E, 0x00, 0xAA,
                0x00, 0x42, 0x54, 0xC4)
__CRT_UUID_DECL(eolwise::IDebuggerEvents, 0x34C6301A, 0xAE64, 0x11CF, 0xAB, 0x59, 0x00, 0xAA, 0x00,
                0xC0, 0x91, 0xA1)
__CRT_UUID_DECL(eolwise::IDSAddIn, 0xC0002F81, 0xAE2E, 0x11CF, 0xAD, 0x07, 0x00, 0xA0, 0xC9, 0x03,
                0x49, 0x65)
