/*
 * Checks the binary contract between the declared COM interfaces and a host that calls them by
 * v-table position and interface id. The table kSlots is filled during static initialization:
 * SlotOf turns a pointer to each method into its index in the v-table, and the first test compares
 * that with the expected slot. The second test compares the ids attached to the interfaces with
 * their text form. Part of the check happens at build time, as a method whose signature differs
 * from the table does not compile.
 */
#include "host/devstudio.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

using namespace eolwise;

// The exact type the host calls through. A method of another signature or calling convention
// does not convert to it, so such a fault stops this test from building.
template <typename Interface, typename Signature> struct Member;
// Splits the signature into its arguments so that the calling convention can be put into the
// pointer type. Only signatures returning HRESULT match; the primary template has no definition,
// so another return type does not build.
template <typename Interface, typename... Args> struct Member<Interface, HRESULT(Args...)> {
    using Type = HRESULT (STDMETHODCALLTYPE Interface::*)(Args...);
};

// GCC holds a pointer to a virtual member as 1 + its byte offset in the v-table.
template <typename Interface, typename Signature>
int SlotOf(typename Member<Interface, Signature>::Type method) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    // The memcpy below needs the two sizes to agree, as the bytes of the member pointer are read
    // through this struct.
    static_assert(sizeof(method) == sizeof(Representation), "unexpected member pointer size");
    Representation representation;
    std::memcpy(&representation, &method, sizeof(representation));
    // An even value is the plain address of a non-virtual function, and a nonzero adjustment means
    // a method reached through a base at another offset. Neither has a slot to report, and -1
    // matches no expected one.
    if ((representation.pointer & 1) == 0 || representation.adjustment != 0) {
        return -1;
    }
    // With 8-byte pointers, slot 3 is held as 25, and (25 - 1) / 8 gives 3.
    return static_cast<int>((representation.pointer - 1) / sizeof(void*));
}

struct SlotCase {
    const char* method;
    int got;
    int expected;
};

// clang-format off
#define SLOT(Interface, method, slot, parameters) \
    {#Interface "::" #method, SlotOf<Interface, HRESULT parameters>(&Interface::method), slot}
// clang-format on

const SlotCase kSlots[] = {
    // The platform's own interfaces prove the reading of the member pointers.
    SLOT(IUnknown, QueryInterface, 0, (REFIID, void**)),
    SLOT(IDispatch, Invoke, 6,
         (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)),

    SLOT(IApplication, get_ActiveDocument, 24, (IDispatch**)),
    SLOT(IApplication, get_Debugger, 30, (IDispatch**)),
    SLOT(IApplication, AddCommandBarButton, 44, (long, BSTR, long)),
    SLOT(IApplication, SetAddInInfo, 49, (long, IDispatch*, long, long, long)),
    SLOT(IApplication, AddCommand, 50, (BSTR, BSTR, long, long, VARIANT_BOOL*)),
    SLOT(IApplication, EnableModeless, 51, (VARIANT_BOOL)),
    SLOT(IGenericDocument, get_FullName, 8, (BSTR*)),

    SLOT(IApplicationEvents, BeforeBuildStart, 7, ()),
    SLOT(IApplicationEvents, BuildFinish, 8, (long, long)),
    SLOT(IApplicationEvents, BeforeApplicationShutDown, 9, ()),
    SLOT(IApplicationEvents, DocumentOpen, 10, (IDispatch*)),
    SLOT(IApplicationEvents, BeforeDocumentClosing, 11, (IDispatch*)),
    SLOT(IApplicationEvents, DocumentSave, 12, (IDispatch*)),
    SLOT(IApplicationEvents, NewDocument, 13, (IDispatch*)),
    SLOT(IApplicationEvents, WindowActivate, 14, (IDispatch*)),
    SLOT(IApplicationEvents, WindowDeactivate, 15, (IDispatch*)),
    SLOT(IApplicationEvents, WorkspaceOpen, 16, ()),
    SLOT(IApplicationEvents, WorkspaceClose, 17, ()),
    SLOT(IApplicationEvents, NewWorkspace, 18, ()),
    SLOT(IDebuggerEvents, BreakpointHit, 7, (IDispatch*)),

    SLOT(IDSAddIn, OnConnection, 3, (IApplication*, VARIANT_BOOL, long, VARIANT_BOOL*)),
    SLOT(IDSAddIn, OnDisconnection, 4, (VARIANT_BOOL)),
};

#undef SLOT

TEST(DevStudioLayout, MethodsSitInTheHostsSlots) {
    // EXPECT keeps the loop going, so one run lists every misplaced method. An added method shifts
    // all those after it.
    for (const SlotCase& c : kSlots) {
        EXPECT_EQ(c.got, c.expected) << c.method << " is in slot " << c.got;
    }
}

// The text form has 38 characters and a terminator, so 40 are enough. It is plain ASCII, which
// lets each wide character be narrowed directly.
std::string Text(const IID& iid) {
    wchar_t text[40] = {};
    StringFromGUID2(iid, text, 40);
    return std::string(text, text + wcslen(text));
}

struct IidCase {
    const char* name;
    IID got;
    const wchar_t* expected;
};

TEST(DevStudioLayout, InterfaceIds) {
    const IidCase cases[] = {
        {"IApplication", __uuidof(IApplication), L"{EC1D73A1-8CC4-11CF-9BE9-00A0C90A632C}"},
        {"IApplicationEvents", __uuidof(IApplicationEvents),
         L"{8EA3F900-4A9F-11CF-8E4E-00AA004254C4}"},
        {"IDebuggerEvents", __uuidof(IDebuggerEvents), L"{34C6301A-AE64-11CF-AB59-00AA00C091A1}"},
        {"IDSAddIn", __uuidof(IDSAddIn), L"{C0002F81-AE2E-11CF-AD07-00A0C9034965}"},
    };
    for (const IidCase& c : cases) {
        IID expected;
        // The text has to parse before the comparison, or expected would be read uninitialized.
        ASSERT_HR(IIDFromString(c.expected, &expected), S_OK);
        EXPECT_TRUE(IsEqualIID(c.got, expected))
            << c.name << ": got " << Text(c.got) << ", expected " << Text(expected);
    }
}

} // namespace
