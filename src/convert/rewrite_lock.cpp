#include "convert/rewrite_lock.h"

#include "convert/tell_user.h"
#include "framework/fault_injection.h"
#include "framework/process_user.h"
#include "framework/message_box.h"

#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace eolwise {

namespace {

using framework::UniqueLocal;

// The global namespace is seen by every session of the user; the session's own is for where a
// global name is refused (a session or a policy that may not make global objects, or a name
// there that another account made first).
constexpr const char* kNamespaces[] = {"Global", "Local"};

// The lock this thread holds, null for none; its messages go to it. The system's lock is
// recursive: a rewrite started again on this thread while one runs must not run over the first
// one's files and note. No box shows under the lock any more to let the host in again; this keeps
// it so for anything else that might.
thread_local RewriteLock* t_held = nullptr;

std::string LockName(const char* space, const std::string& sid,
                     const framework::RegistryValue& place) {
    std::string name =
        std::string(space) + "\\Eolwise.Rewrite " + sid + " " + place.key + "/" + place.name;
    // A name holds no backslash past its namespace's.
    std::replace(name.begin() + static_cast<std::ptrdiff_t>(std::strlen(space)) + 1, name.end(),
                 '\\', '/');
    return name;
}

} // namespace

RewriteLock::~RewriteLock() {
    if (!owned_) {
        return;
    }
    t_held = nullptr;
    ReleaseMutex(mutex_.get());
    for (std::size_t at = 0; at <= messages_.size(); ++at) {
        if (at == shortOfMemoryAt_) {
            framework::ShowMessageBox(kShortOfMemoryText, MB_OK);
        }
        if (at < messages_.size()) {
            framework::ShowMessageBox(messages_[at].c_str(), MB_OK);
        }
    }
}

RewriteLock::Result RewriteLock::Take(const framework::RegistryValue& place, DWORD wait,
                                      DWORD& error) {
    error = ERROR_SUCCESS;
    if (framework::FaultInjected(framework::FaultSite::Lock)) {
        error = ERROR_ACCESS_DENIED;
        return Result::Failed;
    }
    if (t_held != nullptr) {
        return Result::Busy;
    }
    std::string sid;
    if (!framework::ReadProcessUserSid(sid, error)) {
        return Result::Failed;
    }
    // The user and the system alone: an elevated token's default rights leave out its own user,
    // whose other processes then could not open the lock.
    const std::string rights = "D:P(A;;GA;;;" + sid + ")(A;;GA;;;SY)";
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rights.c_str(), SDDL_REVISION_1,
                                                              descriptor.put(), nullptr)) {
        error = GetLastError();
        return Result::Failed;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    for (const char* space : kNamespaces) {
        mutex_.reset(CreateMutexA(&attributes, FALSE, LockName(space, sid, place).c_str()));
        if (mutex_) {
            break;
        }
        error = GetLastError();
    }
    if (!mutex_) {
        return Result::Failed;
    }
    error = ERROR_SUCCESS;
    switch (WaitForSingleObject(mutex_.get(), wait)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        owned_ = true;
        t_held = this;
        return Result::Taken;
    case WAIT_TIMEOUT:
        return Result::Busy;
    default:
        error = GetLastError();
        return Result::Failed;
    }
}

bool RewriteLock::KeepMessage(std::string& text) {
    if (t_held == nullptr) {
        return false;
    }
    t_held->messages_.push_back(std::move(text));
    return true;
}

bool RewriteLock::KeepShortOfMemory() noexcept {
    if (t_held == nullptr) {
        return false;
    }
    if (t_held->shortOfMemoryAt_ == kNowhere) {
        t_held->shortOfMemoryAt_ = t_held->messages_.size();
    }
    return true;
}

} // namespace eolwise
