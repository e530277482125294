#pragma once

// The lock that lets one rewrite run at a time among all the processes of this user that load
// the module, in every session and elevated or not, whichever documents they rewrite: two hosts
// saving one file take turns, and the note of an interrupted rewrite (kept per user) belongs to
// no running one. One lock for every document needs no path made canonical (case, short names,
// links) and costs nothing but a short wait. There is one lock for each place of a note: the
// add-in's own key has one.
//
// Nobody waits on a person inside it: the messages of the thread that holds it are kept, and
// shown once it is released, so another host's save waits only for file work.

#include "framework/owners.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace eolwise {

class RewriteLock {
public:
    enum class Result {
        Taken,
        Busy,   // still held by another rewrite when the wait ran out, or by this very thread
        Failed, // error says why
    };

    RewriteLock() = default;
    // Releases the lock, then shows the messages kept while it was held, in order, once each.
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;

    // Waits up to wait milliseconds. A lock whose holder died is taken: it then left a note
    // behind if it was in the middle of a rewrite.
    Result Take(const framework::RegistryValue& place, DWORD wait, DWORD& error);

    // For a message of this thread: true when the thread holds a lock, which then takes text
    // (leaving it empty) and keeps it until it is released. Throws std::bad_alloc, and then
    // keeps nothing.
    static bool KeepMessage(std::string& text);

    // The same for a message that memory could not be found for: the lock says so, once.
    static bool KeepShortOfMemory() noexcept;

private:
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

    framework::UniqueHandle mutex_;
    bool owned_ = false;
    std::vector<std::string> messages_;
    // Where among them the lack of memory is told, if anywhere.
    std::size_t shortOfMemoryAt_ = kNowhere;
};

// How long a save waits for another process's rewrite before it gives up and leaves its file as
// saved, told so: nobody waits on a person inside the lock, so this is file work alone, a save of
// gigabytes on a fast disk. Longer would freeze the waiting host for what a slow disk takes.
constexpr DWORD kRewriteLockWait = 15000;

} // namespace eolwise
