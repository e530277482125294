// The DLL's four exports after LoadLibrary: unload answers, class objects, instances, server
// locks, and the counts under many threads.

#include "build_paths.h"
#include "run_together.h"

#include "guids.h"
#include "product_names.h"
#include "host/devstudio.h"

#include "framework/owners.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <vector>

namespace {

using eolwise::test::DllPath;
using framework::ComPtr;

using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

constexpr char kAddInKey[] = EOLWISE_ADD_IN_KEY;

// One load of the DLL for the life of the object; references into it must be gone first.
class LoadedModule {
public:
    // The function pointers are filled in the body, after their nullptr initialisers have run. If
    // the library or an export is missing they stay null, and Ready() reports it.
    LoadedModule() : module_(LoadLibraryA(DllPath().c_str())) {
        if (module_ != nullptr) {
            canUnloadNow = reinterpret_cast<CanUnloadNow>(
                reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
            getClassObject = reinterpret_cast<GetClassObject>(
                reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        }
    }
    // Freeing the last load unloads the DLL and runs its stop code, which ModuleLifetimeTest
    // relies on to have the settings written.
    ~LoadedModule() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    // A copy would free the same load a second time.
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE get() const { return module_; }
    bool Ready() const { return canUnloadNow != nullptr && getClassObject != nullptr; }

    // Ready() must hold before this call. The check is an EXPECT because an ASSERT can't be used
    // in a function that returns a value, so callers test the returned pointer themselves.
    ComPtr<IClassFactory> Factory() const {
        ComPtr<IClassFactory> factory;
        EXPECT_HR(getClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory, &factory), S_OK);
        return factory;
    }

    CanUnloadNow canUnloadNow = nullptr;
    GetClassObject getClassObject = nullptr;

private:
    HMODULE module_;
};

// An outer unknown that the class object must refuse; it is never called.
struct OuterUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed, since the object lives on the test's stack and is not deleted through
    // its references.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class ExportsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can call the two
    // exports without testing them for null. The module is a member of the fixture, and so is
    // loaded for each test and freed after it.
    void SetUp() override {
        ASSERT_NE(module_.get(), nullptr) << "LoadLibrary error " << GetLastError();
        ASSERT_TRUE(module_.Ready()) << "exports missing";
    }
    LoadedModule module_;
};

TEST_F(ExportsTest, ExportsByOrdinalAreTheNamedOnes) {
    const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                           "DllUnregisterServer"};
    // The names stand in the order of their ordinals, so ordinal 1 belongs to names[0].
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        const FARPROC byName = GetProcAddress(module_.get(), names[ordinal - 1]);
        // Without this check an export missing both by name and by ordinal would pass, as the
        // comparison below would find two null pointers equal.
        EXPECT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(GetProcAddress(module_.get(), MAKEINTRESOURCEA(ordinal)), byName)
            << "ordinal " << ordinal;
    }
}

TEST_F(ExportsTest, CanUnloadRightAfterLoad) {
    EXPECT_HR(module_.canUnloadNow(), S_OK);
}

TEST_F(ExportsTest, GetClassObjectRefusals) {
    EXPECT_HR(module_.getClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory, nullptr),
              E_POINTER);

    struct Case {
        const char* what;
        const CLSID* clsid;
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"a class the module does not serve", &eolwise::CLSID_Commands, &IID_IClassFactory,
         CLASS_E_CLASSNOTAVAILABLE},
        {"an interface the class object lacks", &eolwise::CLSID_DSAddIn, &IID_IDispatch,
         E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // The pointer starts as something other than null, so the check below proves that the
        // refusal itself cleared it.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = module_.getClassObject(*c.clsid, *c.iid, &out);
        EXPECT_HR(hr, c.expected) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // The failed request cached the class object; no reference beyond the cache is held.
    EXPECT_HR(module_.canUnloadNow(), S_OK);
}

TEST_F(ExportsTest, OneClassObjectWhoseExtraReferencesHoldTheModule) {
    ComPtr<IClassFactory> first = module_.Factory();
    ASSERT_TRUE(first);
    EXPECT_HR(module_.canUnloadNow(), S_FALSE) << "a reference beyond the cache's is held";
    ComPtr<IUnknown> second;
    ASSERT_HR(module_.getClassObject(eolwise::CLSID_DSAddIn, IID_IUnknown, &second), S_OK);
    // COM promises one fixed pointer per object for IUnknown alone, so the factory pointer is
    // turned into that interface before the two are compared.
    ComPtr<IUnknown> firstIdentity;
    ASSERT_HR(first.As(&firstIdentity), S_OK);
    EXPECT_EQ(second.Get(), firstIdentity.Get()) << "two class objects";

    // The references go in steps: with two of the three gone the module must still be held, and
    // releasing the last one must free it.
    firstIdentity.Reset();
    second.Reset();
    EXPECT_HR(module_.canUnloadNow(), S_FALSE);
    first.Reset();
    EXPECT_HR(module_.canUnloadNow(), S_OK) << "the cache's reference kept the module";
}

TEST_F(ExportsTest, LockServerCountsWithoutBalanceCheck) {
    ComPtr<IClassFactory> factory = module_.Factory();
    ASSERT_TRUE(factory);
    // The raw pointer outlives the ComPtr on purpose. With no counted reference left, the answers
    // below depend on the server locks alone.
    IClassFactory* raw = factory.Get();
    factory.Reset();
    // The cache keeps the object alive.
    ASSERT_HR(module_.canUnloadNow(), S_OK);

    EXPECT_HR(raw->LockServer(TRUE), S_OK);
    EXPECT_HR(module_.canUnloadNow(), S_FALSE) << "locked";
    EXPECT_HR(raw->LockServer(FALSE), S_OK);
    EXPECT_HR(module_.canUnloadNow(), S_OK) << "unlocked";
    // The count goes from 0 to -1 here. Unloading is refused for a count other than 0, not just
    // for one above it, and the LockServer(TRUE) that follows brings it back to 0.
    EXPECT_HR(raw->LockServer(FALSE), S_OK);
    EXPECT_HR(module_.canUnloadNow(), S_FALSE) << "an unmatched unlock leaves the count below 0";
    EXPECT_HR(raw->LockServer(TRUE), S_OK);
    EXPECT_HR(module_.canUnloadNow(), S_OK);
}

TEST_F(ExportsTest, CreateInstanceRefusalsLeaveNothingBehind) {
    ComPtr<IClassFactory> factory = module_.Factory();
    ASSERT_TRUE(factory);
    OuterUnknown outer;
    EXPECT_HR(factory->CreateInstance(nullptr, __uuidof(eolwise::IDSAddIn), nullptr), E_POINTER);

    struct Case {
        const char* what;
        IUnknown* outer;
        const IID* iid;
        HRESULT expected;
    };
    // COM allows aggregation just when IUnknown is asked for, so the first row is the request that
    // a class supporting it would accept. The other two show that the outer object is refused with
    // the same error whatever the interface. In the last row there is no outer object, so it is
    // the interface that fails.
    const Case cases[] = {
        {"aggregation for IUnknown", &outer, &IID_IUnknown, CLASS_E_NOAGGREGATION},
        {"aggregation for IDSAddIn", &outer, &__uuidof(eolwise::IDSAddIn), CLASS_E_NOAGGREGATION},
        {"aggregation for IDispatch", &outer, &IID_IDispatch, CLASS_E_NOAGGREGATION},
        {"an interface the add-in lacks", nullptr, &IID_IDispatch, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = factory->CreateInstance(c.outer, *c.iid, &out);
        EXPECT_HR(hr, c.expected) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // The factory's reference would hold the module by itself, so it goes first; an S_FALSE after
    // that could come only from a refused request.
    factory.Reset();
    EXPECT_HR(module_.canUnloadNow(), S_OK) << "a refused instance kept a module lock";
}

TEST_F(ExportsTest, AnInstanceHoldsTheModuleUntilReleased) {
    ComPtr<IClassFactory> factory = module_.Factory();
    ASSERT_TRUE(factory);
    ComPtr<eolwise::IDSAddIn> addIn;
    ASSERT_HR(factory->CreateInstance(nullptr, __uuidof(eolwise::IDSAddIn), &addIn), S_OK);
    ASSERT_TRUE(addIn);
    ComPtr<IUnknown> identity;
    EXPECT_HR(addIn.As(&identity), S_OK);
    // With the factory gone, the S_FALSE below is due to the add-in object alone.
    factory.Reset();
    EXPECT_HR(module_.canUnloadNow(), S_FALSE) << "a live add-in object";
    // Both pointers refer to the same object, so both have to go before the module can unload.
    identity.Reset();
    addIn.Reset();
    EXPECT_HR(module_.canUnloadNow(), S_OK);
}

constexpr int kThreads = 16;

TEST(ExportsConcurrencyTest, RacingFirstRequestsGetOneClassObject) {
    // The class object is cached at the first request, so a load gives a single chance for the
    // race. Each round loads the module anew and frees it at the end to get another.
    for (int round = 0; round < 20; ++round) {
        const LoadedModule module;
        ASSERT_TRUE(module.Ready());
        std::vector<IClassFactory*> got(kThreads, nullptr);
        // Each thread writes to its own slot, so the vectors need no lock. Starting from E_FAIL, a
        // slot that was not written shows up as a failure.
        std::vector<HRESULT> results(kThreads, E_FAIL);
        RunTogether(kThreads, [&](int i) {
            results[i] = module.getClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory,
                                               reinterpret_cast<void**>(&got[i]));
        });
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_HR(results[i], S_OK) << "round " << round << " thread " << i;
            EXPECT_EQ(got[i], got[0]) << "round " << round << " thread " << i;
        }
        // Each successful request handed out a reference of its own, though the pointers are
        // equal. All of them must be released before the module can report that it may unload.
        for (IClassFactory* factory : got) {
            if (factory != nullptr) {
                factory->Release();
            }
        }
        EXPECT_HR(module.canUnloadNow(), S_OK) << "round " << round;
    }
}

TEST(ExportsConcurrencyTest, ReferenceAndServerLockPairsLeaveEveryCountWhereItStarted) {
    const LoadedModule module;
    ASSERT_TRUE(module.Ready());
    ComPtr<IClassFactory> factory = module.Factory();
    ASSERT_TRUE(factory);
    IClassFactory* shared = factory.Get();
    RunTogether(kThreads, [&](int i) {
        for (int n = 0; n < 5000; ++n) {
            // Neighbouring threads do different work at the same step: at n = 0 thread 0 takes a
            // reference while thread 1 locks the server, and at n = 1 they swap. Each thread makes
            // 2500 pairs of each kind, and since a pair cancels itself out, a lost update would
            // show in the final counts.
            if ((n + i) % 2 == 0) {
                shared->AddRef();
                shared->Release();
            } else {
                shared->LockServer(TRUE);
                shared->LockServer(FALSE);
            }
        }
    });
    // The cache's reference and ours: one more makes 3, and releasing it 2.
    EXPECT_EQ(shared->AddRef(), 3u);
    EXPECT_EQ(shared->Release(), 2u);
    EXPECT_HR(module.canUnloadNow(), S_FALSE) << "our reference holds the module";
    // The server locks must be back at 0 for this to free the module, so a lock count that drifted
    // in the race shows here.
    factory.Reset();
    EXPECT_HR(module.canUnloadNow(), S_OK) << "a lock was left behind";
}

// The mode and the EditorConfig switch are read at the module's start and written back at its
// stop; a switch not read would come back as its default, 1.
TEST(ModuleLifetimeTest, TheSettingsReadAtLoadAreWrittenBackAtUnload) {
    framework::UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD stored = 7;
    // The mode is stored as REG_BINARY, and the check after the unload expects REG_DWORD. The
    // changed type proves that the module wrote the value, since the number 7 would look the same
    // if it had been left untouched.
    ASSERT_EQ(RegSetValueExA(key.get(), EOLWISE_MODE_VALUE, 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(&stored), sizeof(stored)),
              ERROR_SUCCESS);
    const DWORD off = 0;
    ASSERT_EQ(RegSetValueExA(key.get(), EOLWISE_EDITORCONFIG_VALUE, 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&off), sizeof(off)),
              ERROR_SUCCESS);
    {
        // The end of this scope unloads the DLL, so the settings must be read back after it.
        const LoadedModule module;
        ASSERT_NE(module.get(), nullptr);
    }
    DWORD type = REG_NONE;
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    ASSERT_EQ(RegQueryValueExA(key.get(), EOLWISE_MODE_VALUE, nullptr, &type,
                               reinterpret_cast<BYTE*>(&mode), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << "not written at unload";
    EXPECT_EQ(mode, stored) << "not read at load";
    DWORD follow = 99;
    // The query overwrites the size with the number of bytes it returned, so it is set again
    // before the second use.
    size = sizeof(follow);
    ASSERT_EQ(RegQueryValueExA(key.get(), EOLWISE_EDITORCONFIG_VALUE, nullptr, &type,
                               reinterpret_cast<BYTE*>(&follow), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(follow, off) << "EditorConfig: got " << follow << ", expected 0";
    // Both values are removed so that they don't carry over to a later load of the module.
    RegDeleteValueA(key.get(), EOLWISE_MODE_VALUE);
    RegDeleteValueA(key.get(), EOLWISE_EDITORCONFIG_VALUE);
}

} // namespace
