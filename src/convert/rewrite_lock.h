#pragma once

// The lock that lets one rewrite run at a time among all the processes of this session that
// load the module, whichever documents they rewrite: two hosts saving one file take turns, and
// the note of an interrupted rewrite belongs to no running one. One lock for every document
// needs no path made canonical (case, short names, links) and costs nothing but a short wait.
// There is one lock for each place of a note: the add-in's own key has one.

#include "framework/owners.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <string>

namespace eolwise {

class RewriteLock {
public:
    enum class Result {
        Taken,
        Busy,   // still held by another rewrite when the wait ran out, or by this very thread
        Failed, // error says why
    };

    RewriteLock() = default;
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;

    // Waits up to wait milliseconds. A lock whose holder died is taken: it then left a note
    // behind if it was in the middle of a rewrite.
    Result Take(const framework::RegistryValue& place, DWORD wait, DWORD& error);

private:
    framework::UniqueHandle mutex_;
    bool owned_ = false;
};

// How long a save waits for another process's rewrite before it gives up: long enough for a
// large file, short enough that a host whose other instance waits on a message box comes back.
constexpr DWORD kRewriteLockWait = 15000;

// The name of the lock of the rewrites whose notes go to place, in the session's namespace.
std::string RewriteLockName(const framework::RegistryValue& place);

} // namespace eolwise
