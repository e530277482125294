// The server record's stop, driven directly: the shutdown calls and the cached class object.

#include "module/class_objects.h"
#include "module/class_table.h"
#include "module/server_module_record.h"

#include "guids.h"

#include "framework/owners.h"
#include "framework/worker_thread.h"

#include "run_together.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Shutdown calls are plain functions with one number as argument, so what they record has to be
// global. There is no lock: only the single-threaded test uses it.
std::vector<ULONG_PTR> g_calls;

void Record(ULONG_PTR argument) {
    g_calls.push_back(argument);
}

TEST(ServerModuleTest, ShutdownCallsRunNewestFirstOnceEach) {
    // One entry of nulls serves as a table without classes, leaving the stop nothing but the
    // shutdown calls to handle.
    eolwise::ClassEntry noClasses[] = {{nullptr, nullptr, nullptr, nullptr, {nullptr}}};
    eolwise::StartServerModule(GetModuleHandleA(nullptr), noClasses);
    g_calls.clear();
    for (ULONG_PTR argument : {1, 2, 3}) {
        ASSERT_HR(eolwise::AddShutdownCall(&Record, argument), S_OK);
    }
    eolwise::StopServerModule();
    EXPECT_EQ(g_calls, (std::vector<ULONG_PTR>{3, 2, 1}));
    // The first stop must have emptied the list, so a second one adds nothing to the three
    // records.
    eolwise::StopServerModule();
    EXPECT_EQ(g_calls.size(), 3u) << "a shutdown call ran twice";
}

std::atomic<int> g_counted{0};

// The argument is ignored, because calls added from several threads have no order worth checking;
// only their number counts.
void Count(ULONG_PTR) {
    ++g_counted;
}

TEST(ServerModuleTest, ShutdownCallsAddedFromManyThreadsAllRun) {
    eolwise::ClassEntry noClasses[] = {{nullptr, nullptr, nullptr, nullptr, {nullptr}}};
    eolwise::StartServerModule(GetModuleHandleA(nullptr), noClasses);
    g_counted = 0;
    constexpr int kThreads = 8;
    constexpr int kCalls = 2000;
    // Eight threads add 2000 calls each, so the stop has to run 16000. An addition overwritten by
    // another thread's would show as a smaller count.
    RunTogether(kThreads, [](int) {
        for (int n = 0; n < kCalls; ++n) {
            EXPECT_HR(eolwise::AddShutdownCall(&Count, 0), S_OK);
        }
    });
    eolwise::StopServerModule();
    EXPECT_EQ(g_counted.load(), kThreads * kCalls) << "shutdown calls lost while linking";
}

TEST(ServerModuleTest, StopReleasesTheCacheWhateverOtherReferencesExist) {
    eolwise::StartServerModule(GetModuleHandleA(nullptr), eolwise::ClassTable);
    framework::ComPtr<IClassFactory> held;
    // This first request creates the class object and leaves it in the cache, with a second
    // reference here.
    ASSERT_HR(eolwise::GetClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory, &held), S_OK);
    ASSERT_EQ(eolwise::LockCount(), 1) << "our reference beyond the cache's";

    eolwise::StopServerModule();
    // Relies on the requested class being the first entry of the table.
    EXPECT_EQ(eolwise::ClassTable[0].classObject.load(), nullptr) << "the cache kept its object";
    EXPECT_EQ(eolwise::LockCount(), 0) << "our reference is now the only one";
    // Still alive for the reference that remains, and gone with it.
    EXPECT_HR(held->LockServer(TRUE), S_OK);
    EXPECT_EQ(eolwise::LockCount(), 1);
    EXPECT_HR(held->LockServer(FALSE), S_OK);
    // Released by hand to see the count reach zero; the Detach that follows keeps the owner from
    // releasing the dead object again.
    EXPECT_EQ(held->Release(), 0u);
    held.Detach();
    EXPECT_EQ(eolwise::LockCount(), 0);
}

// Requests that all find the cache empty and queue on the lock that fills it: only the first
// may make the class object, the others must find it made once they hold the lock.
TEST(ServerModuleTest, RequestsQueuedOnTheClassObjectLockGetTheOneObject) {
    eolwise::StartServerModule(GetModuleHandleA(nullptr), eolwise::ClassTable);
    constexpr int kThreads = 8;
    // Each thread has its own slot, and the vectors get their full size beforehand, so the threads
    // can write without a lock.
    std::vector<IClassFactory*> got(kThreads, nullptr);
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<framework::WorkerThread> workers;
    {
        // Held while the workers start, so none of them can fill the cache before the others have
        // asked.
        const eolwise::ClassObjectLockScope lock;
        std::atomic<int> started{0};
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value, since the loop changes it while the workers run. The
            // counter lives only in this block, but each worker touches it just once, before its
            // request, and the loop below waits for all of them.
            workers.emplace_back([&, i] {
                ++started;
                results[i] = eolwise::GetClassObject(eolwise::CLSID_DSAddIn, IID_IClassFactory,
                                                     reinterpret_cast<void**>(&got[i]));
            });
        }
        while (started.load() < kThreads) {
            std::this_thread::yield();
        }
        // Time for every started request to pass the test outside the lock and wait on it.
        Sleep(200);
    }
    // Joining has to wait until the lock's scope has ended; inside it, the workers would wait for
    // the lock and this thread for them.
    for (framework::WorkerThread& worker : workers) {
        worker.Join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_HR(results[i], S_OK) << "thread " << i;
        EXPECT_EQ(got[i], got[0]) << "thread " << i << " got a class object of its own";
    }
    // Every successful request handed out a reference of its own, to be given back before the
    // count is read.
    for (IClassFactory* factory : got) {
        if (factory != nullptr) {
            factory->Release();
        }
    }
    // The cached object is still alive here, but the cache's own reference is not part of the
    // count.
    EXPECT_EQ(eolwise::LockCount(), 0) << "references beyond the cache's left behind";
    eolwise::StopServerModule();
}

} // namespace
