// The server record's stop, driven directly: the shutdown calls and the cached class object.

#include "module/class_objects.h"
#include "module/class_table.h"
#include "module/server_module_record.h"

#include "guids.h"

#include "framework/owners.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <vector>

namespace {

std::vector<ULONG_PTR> g_calls;

void Record(ULONG_PTR argument) {
    g_calls.push_back(argument);
}

TEST(ServerModuleTest, ShutdownCallsRunNewestFirstOnceEach) {
    eolwise::ClassEntry noClasses[] = {{nullptr, nullptr, nullptr, nullptr, {nullptr}}};
    eolwise::StartServerModule(GetModuleHandleA(nullptr), noClasses);
    g_calls.clear();
    for (ULONG_PTR argument : {1, 2, 3}) {
        ASSERT_EQ(eolwise::AddShutdownCall(&Record, argument), S_OK);
    }
    eolwise::StopServerModule();
    EXPECT_EQ(g_calls, (std::vector<ULONG_PTR>{3, 2, 1}));
    eolwise::StopServerModule();
    EXPECT_EQ(g_calls.size(), 3u) << "a shutdown call ran twice";
}

TEST(ServerModuleTest, StopReleasesTheCacheWhateverOtherReferencesExist) {
    eolwise::StartServerModule(GetModuleHandleA(nullptr), eolwise::ClassTable);
    framework::ComPtr<IClassFactory> held;
    ASSERT_EQ(eolwise::GetClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory, &held), S_OK);
    ASSERT_EQ(eolwise::LockCount(), 1) << "our reference beyond the cache's";

    eolwise::StopServerModule();
    EXPECT_EQ(eolwise::ClassTable[0].classObject.load(), nullptr) << "the cache kept its object";
    EXPECT_EQ(eolwise::LockCount(), 0) << "our reference is now the only one";
    // Still alive for the reference that remains, and gone with it.
    EXPECT_EQ(held->LockServer(TRUE), S_OK);
    EXPECT_EQ(eolwise::LockCount(), 1);
    EXPECT_EQ(held->LockServer(FALSE), S_OK);
    EXPECT_EQ(held->Release(), 0u);
    held.Detach();
    EXPECT_EQ(eolwise::LockCount(), 0);
}

} // namespace
