// The COM object base: its counting rules (a new object starts at 0 and its creator takes the
// first reference, the last release destroys it), the lock it holds for its life, and the
// interface table that QueryInterface walks.

#include "framework/com_object.h"

#include "fake_object.h"
#include "run_together.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <oleidl.h>

namespace {

using framework::ComPtr;

// Both counters are globals because the lock's functions are static and the destructor has no
// other place to report to. g_locks is a LONG, the type the Interlocked functions work on.
LONG g_locks = 0;
int g_destroyed = 0;

// The object base takes this type as a template argument and calls it without an instance, so its
// state has to live in g_locks.
struct CountingLock {
    static void Lock() { InterlockedIncrement(&g_locks); }
    static void Unlock() { InterlockedDecrement(&g_locks); }
};

// Two interfaces, so that the table's rows answer with different pointers.
class Sample final : public framework::ComObject<Sample, CountingLock, IPersist, IOleWindow> {
public:
    static const framework::InterfaceEntry<Sample> kInterfaces[];

    ~Sample() { ++g_destroyed; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
};

// IUnknown is answered through IPersist because Sample inherits IUnknown twice and a direct cast
// would be ambiguous. Keeping one fixed choice also gives COM's identity rule: each query for
// IUnknown yields the same pointer. The empty row marks the end of the table.
const framework::InterfaceEntry<Sample> Sample::kInterfaces[] = {
    framework::Answer<IPersist, Sample>(IID_IUnknown),
    framework::Answer<IPersist, Sample>(IID_IPersist),
    framework::Answer<IOleWindow, Sample>(IID_IOleWindow),
    {},
};

class ComObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters outlive a test, so without this reset one test's destructions would be
        // counted in the next.
        g_locks = 0;
        g_destroyed = 0;
    }
};

TEST_F(ComObjectTest, CreatorHoldsTheOnlyReferenceAndTheLastReleaseDestroys) {
    ComPtr<Sample> sample = framework::NewObject<Sample>();
    ASSERT_NE(nullptr, sample);
    EXPECT_EQ(1u, References(sample.Get())) << "a new object starts at 0, its creator takes one";
    EXPECT_EQ(1, g_locks) << "one lock for the object's life";
    ComPtr<IOleWindow> window;
    // The query adds a reference that window owns, so the count goes from 1 to 2 and the object
    // survives the reset of sample.
    ASSERT_HR(S_OK, sample.As(&window));
    EXPECT_EQ(2u, References(sample.Get()));
    sample.Reset();
    EXPECT_EQ(0, g_destroyed) << "destroyed while a reference remained";
    EXPECT_EQ(1, g_locks);
    window.Reset();
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(0, g_locks) << "the lock outlived the object";
}

TEST_F(ComObjectTest, QueryInterfaceAnswersTheTableAndNothingElse) {
    const ComPtr<Sample> sample = framework::NewObject<Sample>();
    const struct {
        const IID* iid;
        IUnknown* expected;
    } rows[] = {
        {&IID_IUnknown, static_cast<IPersist*>(sample.Get())},
        {&IID_IPersist, static_cast<IPersist*>(sample.Get())},
        {&IID_IOleWindow, static_cast<IOleWindow*>(sample.Get())},
        {&IID_IDispatch, nullptr},
        {&IID_IClassFactory, nullptr},
    };
    for (const auto& row : rows) {
        // A non-null start value shows that a refusal really writes null to the out pointer rather
        // than leaving it alone.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = sample->QueryInterface(*row.iid, &out);
        EXPECT_HR(row.expected != nullptr ? S_OK : E_NOINTERFACE, hr);
        EXPECT_EQ(static_cast<void*>(row.expected), out);
        EXPECT_EQ(row.expected != nullptr ? 2u : 1u, References(sample.Get()))
            << "an answer takes one reference, a refusal none";
        if (row.expected != nullptr) {
            // Gives back the reference taken by the answer, so that each row starts from a count
            // of 1.
            row.expected->Release();
        }
    }
    EXPECT_HR(E_POINTER, sample->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(1u, References(sample.Get()));
}

TEST_F(ComObjectTest, AdoptTakesOverAReferenceWithoutAddingOne) {
    ComPtr<Sample> creator = framework::NewObject<Sample>();
    // Detach hands over the pointer without releasing it. If Adopt added a reference, the count
    // would be 2 and the reset below would leave the object alive.
    ComPtr<Sample> adopted = framework::Adopt(creator.Detach());
    EXPECT_EQ(1u, References(adopted.Get()));
    adopted.Reset();
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(0, g_locks);
}

TEST_F(ComObjectTest, CountsStayExactAcrossThreads) {
    const ComPtr<Sample> sample = framework::NewObject<Sample>();
    constexpr int kThreads = 8;
    constexpr int kPairs = 20000;
    // Eight threads make 20000 pairs each, 160000 in all. The reference held by sample keeps the
    // count at 1 or more, so no Release in the loop may destroy the object.
    RunTogether(kThreads, [&](int) {
        for (int n = 0; n < kPairs; ++n) {
            sample->AddRef();
            sample->Release();
        }
    });
    EXPECT_EQ(1u, References(sample.Get()));
    EXPECT_EQ(0, g_destroyed);
}

} // namespace
