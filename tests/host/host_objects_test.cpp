// The add-in's host objects in-process, against the stand-in host's application object: what
// an end-to-end run cannot reach (failed allocations, the objects' own fields, the dispatch
// service without a registered type library).
#include "guids.h"
#include "host/application_events.h"
#include "host/commands.h"
#include "host/debugger_events.h"
#include "host/ds_add_in.h"
#include "host/host_allocation.h"
#include "module/server_module.h"

#include "host_application.h"
#include "host_log.h"

#include "hresult.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

// True when a reported line begins with prefix. A line shorter than the prefix cannot match,
// because compare then sees only the characters that are there.
bool Logged(const std::string& prefix) {
    const auto lines = devhost::ReportedLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    });
}

// The class whose allocation is to fail, matched by name; null lets all of them succeed. It is a
// global because the hook is a plain function pointer and can carry no state of its own.
const char* g_failingClass = nullptr;

bool FailNamedClass(const char* className) {
    return g_failingClass != nullptr && std::strcmp(className, g_failingClass) == 0;
}

// Each test starts with an add-in that is created but not yet connected. The leak checks sit in
// TearDown, so they hold for each test here without being repeated.
class HostObjects : public ::testing::Test {
protected:
    void SetUp() override {
        devhost::SetEcho(false);
        devhost::ClearReported();
        // Taken before the add-in exists, so that tests can count locks relative to it and
        // TearDown can expect exactly this number again.
        locks_ = eolwise::LockCount();
        application_ = framework::NewObject<devhost::HostApplication>(options_);
        ASSERT_HR(S_OK, eolwise::CreateDSAddIn(__uuidof(eolwise::IDSAddIn), &addIn_));
    }

    void TearDown() override {
        // The hook goes first, also after a test stopped by a failed ASSERT, or the next test
        // would inherit the failing allocation.
        eolwise::FailHostAllocation = nullptr;
        g_failingClass = nullptr;
        // Order matters: the add-in and then the host's own holdings must be released before the
        // count, so that the one reference left is application_ itself.
        addIn_.Reset();
        application_->DropAll();
        EXPECT_EQ(1u, References(application_.Get())) << "the add-in kept an application reference";
        application_.Reset();
        EXPECT_EQ(locks_, eolwise::LockCount()) << "a host object outlived its last reference";
    }

    HRESULT Connect(VARIANT_BOOL* connected) {
        return addIn_->OnConnection(application_.Get(), VARIANT_TRUE, 7, connected);
    }

    // Goes down from the host's IDispatch pointer in two unchecked casts, which is right only
    // while the command object is the add-in's own Commands. Null stays null, and the caller gets
    // no reference of its own.
    eolwise::Commands* CommandsObject() {
        return static_cast<eolwise::Commands*>(
            static_cast<eolwise::ICommands*>(application_->commandObject()));
    }

    devhost::HostOptions options_;
    ComPtr<devhost::HostApplication> application_;
    ComPtr<eolwise::IDSAddIn> addIn_;
    LONG locks_ = 0;
};

TEST_F(HostObjects, AddInAnswersOnlyItsOwnInterfaces) {
    ComPtr<IUnknown> unknown;
    ASSERT_HR(S_OK, addIn_.As(&unknown));
    // COM identity: asking for IUnknown must give the same pointer that the object is known by.
    EXPECT_EQ(static_cast<IUnknown*>(addIn_.Get()), unknown.Get());
    ComPtr<IDispatch> dispatch;
    EXPECT_HR(E_NOINTERFACE, addIn_.As(&dispatch));
    EXPECT_EQ(nullptr, dispatch.Get());
    EXPECT_HR(E_POINTER, addIn_->QueryInterface(IID_IUnknown, nullptr));
}

TEST_F(HostObjects, CreatorRefusingAnInterfaceLeavesNoObject) {
    // Starts as a non-null value, so that the null check below proves the creator cleared it on
    // refusal.
    void* out = reinterpret_cast<void*>(1);
    const LONG before = eolwise::LockCount();
    EXPECT_HR(E_NOINTERFACE, eolwise::CreateDSAddIn(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before, eolwise::LockCount()) << "the refused object was not destroyed";
}

TEST_F(HostObjects, EveryObjectHoldsOneModuleLock) {
    EXPECT_EQ(locks_ + 1, eolwise::LockCount()) << "the add-in object alone";
    VARIANT_BOOL connected = 0;
    ASSERT_HR(S_OK, Connect(&connected));
    EXPECT_EQ(locks_ + 4, eolwise::LockCount()) << "add-in, commands and two sinks";
    addIn_->OnDisconnection(VARIANT_TRUE);
    // Of the four locks, those of the two sinks are gone; the add-in, held by the fixture, and the
    // commands object remain.
    EXPECT_EQ(locks_ + 2, eolwise::LockCount()) << "the host still holds the commands object";
}

TEST_F(HostObjects, DetachingClearsBothSinksAndReleaseDropsOnlyTheApplication) {
    VARIANT_BOOL connected = 0;
    ASSERT_HR(S_OK, Connect(&connected));
    // A raw pointer, usable after the disconnection because the host still holds the object, but
    // no longer after DropAll.
    eolwise::Commands* commands = CommandsObject();
    ASSERT_NE(nullptr, commands);
    ASSERT_NE(nullptr, commands->applicationEvents());
    ASSERT_NE(nullptr, commands->debuggerEvents());
    EXPECT_EQ(2u, References(application_.Get())) << "ours and the commands object's";

    addIn_->OnDisconnection(VARIANT_FALSE);
    EXPECT_EQ(nullptr, commands->applicationEvents());
    EXPECT_EQ(nullptr, commands->debuggerEvents());
    EXPECT_EQ(0u, application_->events().SinkCount());
    EXPECT_EQ(0u, application_->debugger().events().SinkCount());
    // Still two: detaching the sinks does not make the commands object give up the application.
    // That happens when DropAll releases the object, which brings the count to one.
    EXPECT_EQ(2u, References(application_.Get()));

    application_->DropAll();
    EXPECT_EQ(1u, References(application_.Get())) << "the last commands reference went";
}

TEST_F(HostObjects, CommandsAnswersItsDualInterface) {
    VARIANT_BOOL connected = 0;
    ASSERT_HR(S_OK, Connect(&connected));
    IDispatch* const dispatch = application_->commandObject();
    // All three interfaces lie in one line of inheritance, so each query must return the very same
    // pointer.
    for (const IID& iid : {IID_IUnknown, IID_IDispatch, eolwise::IID_ICommands}) {
        ComPtr<IUnknown> answer;
        ASSERT_HR(S_OK, dispatch->QueryInterface(iid, &answer));
        EXPECT_EQ(static_cast<IUnknown*>(dispatch), answer.Get());
    }
    ComPtr<IUnknown> other;
    EXPECT_HR(E_NOINTERFACE, dispatch->QueryInterface(__uuidof(eolwise::IDSAddIn), &other));
    EXPECT_EQ(nullptr, other.Get());

    UINT count = 0;
    EXPECT_HR(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_HR(E_POINTER, dispatch->GetTypeInfo(0, 0, nullptr));
    addIn_->OnDisconnection(VARIANT_TRUE);
}

TEST_F(HostObjects, SinksAnswerTheirEventInterfaces) {
    VARIANT_BOOL connected = 0;
    ASSERT_HR(S_OK, Connect(&connected));
    // These lists hold references to the sinks. They are locals, so they end with the test body,
    // before TearDown compares the lock count.
    const auto applicationSinks = application_->events().Sinks<eolwise::IApplicationEvents>();
    const auto debuggerSinks = application_->debugger().events().Sinks<eolwise::IDebuggerEvents>();
    ASSERT_EQ(1u, applicationSinks.size());
    ASSERT_EQ(1u, debuggerSinks.size());
    ComPtr<IDispatch> dispatch;
    EXPECT_HR(S_OK, applicationSinks[0].As(&dispatch));
    EXPECT_HR(S_OK, debuggerSinks[0].As(&dispatch));
    ComPtr<eolwise::IDebuggerEvents> crossed;
    // Each sink answers IDispatch, but the application's sink must not pass for the debugger's.
    EXPECT_HR(E_NOINTERFACE, applicationSinks[0].As(&crossed));
    EXPECT_HR(S_OK, debuggerSinks[0]->BreakpointHit(nullptr));
    addIn_->OnDisconnection(VARIANT_TRUE);
}

// The parameter is the name of the class whose allocation fails.
class FailedAllocation : public HostObjects, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedAllocation, ConnectionFailsAndLeavesNothingBehind) {
    g_failingClass = GetParam();
    eolwise::FailHostAllocation = &FailNamedClass;
    // Neither VARIANT_TRUE nor VARIANT_FALSE, so the check below shows that the failed connection
    // wrote its answer instead of leaving the variable alone.
    VARIANT_BOOL connected = 0x5555;
    EXPECT_HR(E_OUTOFMEMORY, Connect(&connected));
    EXPECT_EQ(VARIANT_FALSE, connected);
    EXPECT_EQ(0u, application_->events().SinkCount()) << "a sink stayed advised";
    EXPECT_EQ(0u, application_->debugger().events().SinkCount()) << "a sink stayed advised";
    EXPECT_EQ(nullptr, application_->commandObject());
    EXPECT_FALSE(Logged("call: SetAddInInfo"));
    // Only the fixture's reference: a commands object made before the failure must have let go of
    // the application.
    EXPECT_EQ(1u, References(application_.Get()));
    // A host may still disconnect after a refused connection, and that has to succeed with nothing
    // attached.
    EXPECT_HR(S_OK, addIn_->OnDisconnection(VARIANT_TRUE));
}

// The names are compared exactly with those passed to the allocation hook. One that matches no
// class would make nothing fail, and the test would then miss its E_OUTOFMEMORY.
INSTANTIATE_TEST_SUITE_P(EachObject, FailedAllocation,
                         ::testing::Values("Commands", "ApplicationEvents", "DebuggerEvents"));

} // namespace
