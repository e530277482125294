#include "convert/rewrite_lock.h"

#include "framework/fault_injection.h"

namespace eolwise {

namespace {

// The system's lock is recursive; a rewrite that the host starts again from inside one on the
// same thread (while a message of the first waits) must not run over the first one's files and
// note. The thread that holds the lock, 0 for none.
volatile LONG g_holder = 0;

LONG CurrentThread() {
    return static_cast<LONG>(GetCurrentThreadId());
}

} // namespace

RewriteLock::~RewriteLock() {
    if (owned_) {
        InterlockedExchange(&g_holder, 0);
        ReleaseMutex(mutex_.get());
    }
}

std::string RewriteLockName(const framework::RegistryValue& place) {
    // A name holds no backslash past its namespace's.
    std::string name = std::string("Local\\Eolwise.Rewrite ") + place.key + "/" + place.name;
    for (std::size_t at = 6; at < name.size(); ++at) {
        if (name[at] == '\\') {
            name[at] = '/';
        }
    }
    return name;
}

RewriteLock::Result RewriteLock::Take(const framework::RegistryValue& place, DWORD wait,
                                      DWORD& error) {
    error = ERROR_SUCCESS;
    if (framework::FaultInjected(framework::FaultSite::Lock)) {
        error = ERROR_ACCESS_DENIED;
        return Result::Failed;
    }
    mutex_.reset(CreateMutexA(nullptr, FALSE, RewriteLockName(place).c_str()));
    if (!mutex_) {
        error = GetLastError();
        return Result::Failed;
    }
    if (InterlockedCompareExchange(&g_holder, 0, 0) == CurrentThread()) {
        return Result::Busy;
    }
    switch (WaitForSingleObject(mutex_.get(), wait)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        owned_ = true;
        InterlockedExchange(&g_holder, CurrentThread());
        return Result::Taken;
    case WAIT_TIMEOUT:
        return Result::Busy;
    default:
        error = GetLastError();
        return Result::Failed;
    }
}

} // namespace eolwise
