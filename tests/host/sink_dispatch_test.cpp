// The event sinks' IDispatch against Wine's type-library runtime. Their interfaces are declared
// in the host's libraries, which the add-in's library only imports: the sink's class there leads
// to them, so a host that fires its events by name reaches the same handlers as one that calls
// the v-table.
#include "guids.h"
#include "host/application_events.h"
#include "host/commands.h"
#include "host/debugger_events.h"
#include "host/host_allocation.h"
#include "module/server_module_record.h"
#include "settings/mode_setting.h"

#include "fake_application.h"
#include "fake_document.h"
#include "hresult.h"
#include "message_box_recorder.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstring>
#include <string>

namespace {

using framework::ComPtr;

constexpr LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
constexpr GUID kShellLibrary = {
    0xB3CF8E20, 0x19B6, 0x11CF, {0x8E, 0x4D, 0x00, 0xAA, 0x00, 0x42, 0x54, 0xC4}};
constexpr GUID kDebuggerLibrary = {
    0x34C63000, 0xAE64, 0x11CF, {0xAB, 0x59, 0x00, 0xAA, 0x00, 0xC0, 0x91, 0xA1}};

// GetFullPathNameA turns the build's path into an absolute Windows path, which LoadTypeLibEx then
// gets. The buffer starts zeroed, so a call that writes nothing gives an empty string. Each char
// is widened by itself, so the path has to be plain ASCII.
std::wstring WindowsPath(const std::string& buildPath) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(buildPath.c_str(), MAX_PATH, full, nullptr);
    return std::wstring(full, full + std::strlen(full));
}

// REGKIND_REGISTER makes the load write the library's registry entries as well. The library
// pointer is released on return, while the entries stay until UnRegisterTypeLib removes them.
HRESULT Register(const std::string& buildPath) {
    ComPtr<ITypeLib> library;
    return LoadTypeLibEx(WindowsPath(buildPath).c_str(), REGKIND_REGISTER, &library);
}

// The results are ignored, so a library that is already unregistered does no harm here. The
// add-in's own library is left registered, which WithoutTheHostsLibrariesEachCallTriesAgain needs:
// the failure there has to come from the reference to the host, not from a missing add-in library.
void UnregisterHostLibraries() {
    UnRegisterTypeLib(kShellLibrary, 6, 0, 0, SYS_WIN32);
    UnRegisterTypeLib(kDebuggerLibrary, 6, 0, 0, SYS_WIN32);
}

// The member id that the host's own library gives the name.
DISPID HostMemberId(const GUID& library, const IID& iid, const wchar_t* name) {
    ComPtr<ITypeLib> hostLibrary;
    ComPtr<ITypeInfo> typeInfo;
    std::wstring text = name;
    // GetIDsOfNames takes pointers to writable text, so the literal is copied into a string first.
    LPOLESTR names[] = {&text[0]};
    DISPID member = DISPID_UNKNOWN;
    // The order matters: each call uses the pointer that the one before it filled, and || stops at
    // the first failure, so a null pointer is never called through.
    if (FAILED(LoadRegTypeLib(library, 6, 0, 0, &hostLibrary)) ||
        FAILED(hostLibrary->GetTypeInfoOfGuid(iid, &typeInfo)) ||
        FAILED(typeInfo->GetIDsOfNames(names, 1, &member))) {
        return DISPID_UNKNOWN;
    }
    return member;
}

// A clean-up is a node that pairs TypeInfoHolder::Clear with the holder's address. The same holder
// can be listed more than once, since clearing it by hand leaves its node in place and a later
// load adds another. Callers therefore compare counts from before and after a step rather than
// expect 0 or 1.
int ClearsRegisteredFor(eolwise::TypeInfoHolder& holder) {
    int count = 0;
    for (const eolwise::ShutdownNode* node = eolwise::ServerModule.shutdownList; node != nullptr;
         node = node->next) {
        count += node->call == &eolwise::TypeInfoHolder::Clear &&
                 node->argument == reinterpret_cast<ULONG_PTR>(&holder);
    }
    return count;
}

// This makes the same call, with the same argument, that the shutdown list holds for the holder,
// but leaves the list as it is.
void Forget(eolwise::TypeInfoHolder& holder) {
    eolwise::TypeInfoHolder::Clear(reinterpret_cast<ULONG_PTR>(&holder));
}

class SinkDispatch : public ::testing::Test {
protected:
    // Registration is done once for the whole suite, so a test that unregisters a library has to
    // register it again before it ends.
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        ASSERT_HR(S_OK, Register(EOLWISE_DLL));
        ASSERT_HR(S_OK, Register(std::string(EOLWISE_TYPELIB_DIR) + "/devshl.dll"));
        ASSERT_HR(S_OK, Register(std::string(EOLWISE_TYPELIB_DIR) + "/devdbg.pkg"));
    }
    static void TearDownTestSuite() {
        UnregisterHostLibraries();
        CoUninitialize();
    }

    // The mode and the two holders outlive a single test. Without the clearing, type information
    // loaded by NamesResolveInTheHostsLibrary would still answer for DebuggerEvents after the
    // host's libraries were unregistered, and the test of that failure would see success.
    void TearDown() override {
        eolwise::CurrentMode = eolwise::LineEndingMode::Default;
        Forget(eolwise::ApplicationEvents::TypeInfo());
        Forget(eolwise::DebuggerEvents::TypeInfo());
    }
};

// The rows borrow what they point to: the sinks belong to the ComPtrs of the test, which must
// outlive the array.
struct SinkCase {
    const char* sink;
    IDispatch* dispatch;
    const GUID& library;
    const IID& iid;
    const wchar_t* event;
};

TEST_F(SinkDispatch, NamesResolveInTheHostsLibrary) {
    const auto application = eolwise::NewHostObject<eolwise::ApplicationEvents>();
    const auto debugger = eolwise::NewHostObject<eolwise::DebuggerEvents>();
    ASSERT_TRUE(application && debugger);
    const SinkCase cases[] = {
        {"ApplicationEvents", application.Get(), kShellLibrary,
         __uuidof(eolwise::IApplicationEvents), L"DocumentSave"},
        {"DebuggerEvents", debugger.Get(), kDebuggerLibrary, __uuidof(eolwise::IDebuggerEvents),
         L"BreakpointHit"},
    };
    for (const SinkCase& c : cases) {
        // The expected id is read through the registry from the host's library, not through the
        // sink, so the two answers are found independently.
        const DISPID expected = HostMemberId(c.library, c.iid, c.event);
        ASSERT_NE(DISPID_UNKNOWN, expected) << c.sink << ": the host's library has no such name";
        std::wstring event = c.event;
        LPOLESTR names[] = {&event[0]};
        DISPID member = DISPID_UNKNOWN;
        EXPECT_HR(S_OK, c.dispatch->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member)) << c.sink;
        EXPECT_EQ(expected, member) << c.sink;

        // One letter more than a real event: a near match must not be accepted, and the error must
        // say that the name is unknown, not that the type information failed to load.
        std::wstring unknown = L"DocumentSaved";
        LPOLESTR unknownNames[] = {&unknown[0]};
        EXPECT_HR(DISP_E_UNKNOWNNAME,
                  c.dispatch->GetIDsOfNames(IID_NULL, unknownNames, 1, kEnglish, &member))
            << c.sink;

        // The type information handed out is the host's description of the interface.
        ComPtr<ITypeInfo> typeInfo;
        ASSERT_HR(S_OK, c.dispatch->GetTypeInfo(0, kEnglish, &typeInfo)) << c.sink;
        TYPEATTR* attributes = nullptr;
        ASSERT_HR(S_OK, typeInfo->GetTypeAttr(&attributes)) << c.sink;
        EXPECT_TRUE(attributes->guid == c.iid) << c.sink << ": describes another interface";
        // The attributes belong to the type information that returned them and must go back to
        // that same object, here and for the library's attributes below.
        typeInfo->ReleaseTypeAttr(attributes);
        ComPtr<ITypeLib> containing;
        UINT index = 0;
        ASSERT_HR(S_OK, typeInfo->GetContainingTypeLib(&containing, &index)) << c.sink;
        TLIBATTR* libraryAttributes = nullptr;
        ASSERT_HR(S_OK, containing->GetLibAttr(&libraryAttributes)) << c.sink;
        EXPECT_TRUE(libraryAttributes->guid == c.library) << c.sink << ": not the host's library";
        containing->ReleaseTLibAttr(libraryAttributes);
    }
}

// A host that fires DocumentSave by name converts the saved document as one that calls the
// v-table does; the active document, another file, stays as it was.
TEST_F(SinkDispatch, DocumentSaveByNameConvertsTheSavedDocument) {
    const MessageBoxRecorder messages;
    const ScratchFolder folder("sink-dispatch");
    const std::string saved = "one\r\ntwo\r\n";
    // Each route gets a file of its own, so a failure shows which one did not convert: early.txt
    // goes through the v-table, late.txt through Invoke.
    for (const char* name : {"early.txt", "late.txt", "active.txt"}) {
        ASSERT_TRUE(WriteWholeFile(folder / name, saved)) << name;
    }
    const auto early = framework::NewObject<fakes::FakeDocument>(folder / "early.txt");
    const auto late = framework::NewObject<fakes::FakeDocument>(folder / "late.txt");
    const auto active = framework::NewObject<fakes::FakeDocument>(folder / "active.txt");
    const auto application = framework::NewObject<fakes::FakeApplication>();
    application->SetActiveDocument(active.Get());
    const auto commands = eolwise::NewHostObject<eolwise::Commands>();
    ASSERT_TRUE(commands);
    // The raw pointer goes to the commands object with this added reference, besides the one that
    // the local ComPtr holds.
    application->AddRef();
    ASSERT_HR(S_OK, commands->AttachToApplication(application.Get()));
    eolwise::ApplicationEvents* const sink = commands->applicationEvents();
    ASSERT_NE(nullptr, sink);
    // The mode is set before the first event, because Default would not turn these CRLF endings
    // into LF. TearDown puts Default back.
    eolwise::CurrentMode = eolwise::LineEndingMode::Unix;

    EXPECT_HR(S_OK, sink->DocumentSave(early.Get()));

    OLECHAR event[] = L"DocumentSave";
    LPOLESTR names[] = {event};
    DISPID member = DISPID_UNKNOWN;
    ASSERT_HR(S_OK, sink->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
    VARIANT argument;
    VariantInit(&argument);
    // The variant borrows the document without AddRef. It must not be passed to VariantClear,
    // which would release a reference that belongs to the ComPtr; the result alone is cleared.
    argument.vt = VT_DISPATCH;
    argument.pdispVal = late.Get();
    // One positional argument and no named ones.
    DISPPARAMS parameters = {&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    EXPECT_HR(S_OK, sink->Invoke(member, IID_NULL, kEnglish, DISPATCH_METHOD, &parameters, &result,
                                 &exception, &argumentError));
    VariantClear(&result);

    EXPECT_EQ("one\ntwo\n", ReadWholeFile(folder / "early.txt")) << "the v-table call";
    EXPECT_EQ("one\ntwo\n", ReadWholeFile(folder / "late.txt")) << "the call by name";
    EXPECT_EQ(saved, ReadWholeFile(folder / "active.txt")) << "the active document was rewritten";
    // The streamed text is evaluated when the check fails, that is, when there is at least one
    // box, so front() is valid there.
    EXPECT_TRUE(messages.boxes().empty()) << messages.boxes().front().text;

    commands->DetachFromEvents();
}

// Without the host's libraries the reference can't be followed: every call fails with that
// error, registers no clean-up, and tries again, so that the host's later registration is found.
TEST_F(SinkDispatch, WithoutTheHostsLibrariesEachCallTriesAgain) {
    UnregisterHostLibraries();
    const auto sink = eolwise::NewHostObject<eolwise::DebuggerEvents>();
    ASSERT_TRUE(sink);
    // Earlier loads' clean-ups stay listed: the fixture clears the holder directly.
    const int cleanUps = ClearsRegisteredFor(eolwise::DebuggerEvents::TypeInfo());
    OLECHAR event[] = L"BreakpointHit";
    LPOLESTR names[] = {event};
    DISPID member = DISPID_UNKNOWN;
    // The second attempt shows that the first failure left nothing behind in the holder that a
    // later call would take for loaded type information.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HRESULT found = sink->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member);
        EXPECT_TRUE(FAILED(found)) << "attempt " << attempt << ": got " << HResultText(found);
        // TYPE_E_ELEMENTNOTFOUND would say that a library was searched and lacks the interface,
        // which would hide that the host's library could not be reached.
        EXPECT_NE(TYPE_E_ELEMENTNOTFOUND, found) << "attempt " << attempt << ": not the reason";
    }
    EXPECT_EQ(cleanUps, ClearsRegisteredFor(eolwise::DebuggerEvents::TypeInfo()))
        << "a failed load registered a clean-up";

    // The same sink object now succeeds, with no new object and no clearing in between, and this
    // one successful load adds exactly one clean-up.
    ASSERT_HR(S_OK, Register(std::string(EOLWISE_TYPELIB_DIR) + "/devdbg.pkg"));
    EXPECT_HR(S_OK, sink->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
    EXPECT_EQ(HostMemberId(kDebuggerLibrary, __uuidof(eolwise::IDebuggerEvents), event), member);
    EXPECT_EQ(cleanUps + 1, ClearsRegisteredFor(eolwise::DebuggerEvents::TypeInfo()));
    // The debugger library is already back; this restores the other one for tests that run later
    // in the suite.
    ASSERT_HR(S_OK, Register(std::string(EOLWISE_TYPELIB_DIR) + "/devshl.dll"));
}

} // namespace
