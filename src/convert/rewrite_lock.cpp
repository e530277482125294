#include "convert/rewrite_lock.h"

#include "framework/fault_injection.h"
#include "framework/process_user.h"

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eolwise {

namespace {

using framework::UniqueLocal;

// The global namespace is seen by every session of the user; the session's own is for where a
// global name is refused (a session or a policy that may not make global objects, or a name
// there that another account made first).
constexpr const char* kNamespaces[] = {"Global", "Local"};

// How often a holder says it moves on, and how often a waiter looks.
constexpr DWORD kProgressEvery = 100;
constexpr DWORD kLookEvery = 250;

// The locks this thread holds, innermost first, through outer_. The system's lock is recursive: a
// save started again on this thread while one of the same document runs must not run over the first
// one's files.
thread_local RewriteLock* t_held = nullptr;

// The system's objects for the locks this process used: each is made once a process, and kept.
struct Made {
    std::string name;
    HANDLE handle;
};

class MadeObjects {
public:
    // Room for every object kept, taken here: nothing inside the section allocates.
    MadeObjects() {
        made_.reserve(kKept);
        InitializeCriticalSection(&section_);
    }
    // When the module goes: no lock is held then.
    ~MadeObjects() {
        for (const Made& made : made_) {
            CloseHandle(made.handle);
        }
        DeleteCriticalSection(&section_);
    }
    MadeObjects(const MadeObjects&) = delete;
    MadeObjects& operator=(const MadeObjects&) = delete;
    // The object of that name, made by make where it is not made yet; null when make fails.
    // owned says the caller is to close it (the table is full).
    template <typename Make> HANDLE Find(const std::string& name, Make make, bool& owned) {
        EnterCriticalSection(&section_);
        owned = false;
        HANDLE found = nullptr;
        for (const Made& made : made_) {
            if (made.name == name) {
                found = made.handle;
            }
        }
        if (found == nullptr) {
            found = make();
            if (found != nullptr) {
                owned = made_.size() >= kKept;
                if (!owned) {
                    made_.push_back({name, found});
                }
            }
        }
        LeaveCriticalSection(&section_);
        return found;
    }

private:
    static constexpr std::size_t kKept = 64;
    CRITICAL_SECTION section_;
    std::vector<Made> made_;
};

MadeObjects& Objects() {
    static MadeObjects objects;
    return objects;
}

// The user and the system alone: an elevated token's default rights leave out its own user,
// whose other processes then could not open the lock.
StepResult Rights(UniqueLocal<PSECURITY_DESCRIPTOR>& descriptor, std::string& sid) {
    DWORD error = ERROR_SUCCESS;
    if (!framework::ReadProcessUserSid(sid, error)) {
        return StepResult::Failed(error);
    }
    const std::string rights = "D:P(A;;GA;;;" + sid + ")(A;;GA;;;SY)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rights.c_str(), SDDL_REVISION_1,
                                                              descriptor.put(), nullptr)) {
        return StepResult::LastError();
    }
    return StepResult::Done();
}

// A name holds no backslash past its namespace's.
std::string InSpace(const char* space, const std::string& name) {
    std::string spelled = name;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    return std::string(space) + "\\" + spelled;
}

// The object named prefix, the user's SID, then rest; null, with the reason in failure, when
// none can be made.
template <typename Create>
HANDLE Made(const std::string& prefix, const std::string& rest, Create create,
            StepResult& failure) {
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    std::string sid;
    failure = Rights(descriptor, sid);
    if (!failure.ok()) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    for (const char* space : kNamespaces) {
        const HANDLE made =
            create(&attributes, InSpace(space, prefix + " " + sid + " " + rest).c_str());
        if (made != nullptr) {
            return made;
        }
        failure = StepResult::LastError();
    }
    return nullptr;
}

// FNV-1a of the path as the system compares names: letter case aside.
std::string PathKey(const char* path) {
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    std::string text = length != 0 && length < sizeof full ? std::string(full, length) : path;
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char key[20];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

} // namespace

RewriteLock::~RewriteLock() {
    if (!owned_) {
        return;
    }
    t_held = outer_;
    ReleaseMutex(mutex_);
}

StepResult RewriteLock::TakeDocument(const char* key, const char* documentPath) {
    return Take("Eolwise.Save", std::string(key) + " " + PathKey(documentPath), INFINITE);
}

StepResult RewriteLock::TakeEarlier(const framework::RegistryValue& place, DWORD wait) {
    // The name versions before journals gave it; no progress is told.
    return Take("Eolwise.Rewrite", std::string(place.key) + "/" + place.name, wait);
}

StepResult RewriteLock::Take(const char* prefix, const std::string& rest, DWORD wait) {
    const std::string name = std::string(prefix) + " " + rest;
    if (framework::FaultInjected(framework::FaultSite::Lock)) {
        return StepResult::Failed(ERROR_ACCESS_DENIED);
    }
    for (const RewriteLock* held = t_held; held != nullptr; held = held->outer_) {
        if (held->name_ == name) {
            return StepResult::Failed(kLockBusy);
        }
    }
    bool own = false;
    bool created = false;
    StepResult made = StepResult::Done();
    mutex_ = Objects().Find(
        name,
        [&] {
            return Made(
                prefix, rest,
                [&](SECURITY_ATTRIBUTES* attributes, const char* spelled) {
                    // One that no process had yet is this thread's as it is made: no wait.
                    SetLastError(ERROR_SUCCESS);
                    const HANDLE mutex = CreateMutexA(attributes, TRUE, spelled);
                    created = mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
                    return mutex;
                },
                made);
        },
        own);
    if (mutex_ == nullptr) {
        return made;
    }
    if (own) {
        ownMutex_.reset(mutex_);
    }
    if (created) {
        Own();
    }
    name_ = name;
    progressName_ = wait == INFINITE ? rest : std::string();
    return created ? StepResult::Done() : Wait(wait);
}

void RewriteLock::Own() {
    owned_ = true;
    outer_ = t_held;
    t_held = this;
    lastProgress_ = GetTickCount();
}

StepResult RewriteLock::Wait(DWORD wait) {
    const DWORD start = GetTickCount();
    DWORD lastSeen = start;
    for (;;) {
        const DWORD now = GetTickCount();
        const DWORD left = wait == INFINITE ? kLookEvery : wait - std::min(wait, now - start);
        const DWORD slice = std::min(left, kLookEvery);
        switch (WaitForSingleObject(mutex_, slice)) {
        case WAIT_ABANDONED:
            abandoned_ = true;
            [[fallthrough]];
        case WAIT_OBJECT_0:
            Own();
            return StepResult::Done();
        case WAIT_TIMEOUT:
            break;
        default:
            return StepResult::LastError();
        }
        const DWORD after = GetTickCount();
        if (wait != INFINITE) {
            if (after - start >= wait) {
                return StepResult::Failed(kLockBusy);
            }
            continue;
        }
        FindProgress();
        if (progress_ != nullptr && WaitForSingleObject(progress_, 0) == WAIT_OBJECT_0) {
            lastSeen = after;
        } else if (after - lastSeen >= kStalledLockWait) {
            return StepResult::Failed(kLockBusy);
        }
    }
}

void RewriteLock::FindProgress() {
    if (progress_ != nullptr) {
        return;
    }
    bool own = false;
    StepResult ignored = StepResult::Done();
    progress_ = Objects().Find(
        "Eolwise.Progress " + progressName_,
        [&] {
            return Made(
                "Eolwise.Progress", progressName_,
                [](SECURITY_ATTRIBUTES* attributes, const char* spelled) {
                    return CreateSemaphoreA(attributes, 0, 1, spelled);
                },
                ignored);
        },
        own);
    if (own) {
        ownProgress_.reset(progress_);
    }
}

void RewriteLock::Progress() {
    const DWORD now = GetTickCount();
    if (!owned_ || progressName_.empty() || now - lastProgress_ < kProgressEvery) {
        return;
    }
    lastProgress_ = now;
    FindProgress();
    if (progress_ != nullptr) {
        // Fails when the count is already up: a waiter has not looked since.
        ReleaseSemaphore(progress_, 1, nullptr);
    }
}

} // namespace eolwise
