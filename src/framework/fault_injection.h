#pragma once

// A seam for the failures that a test cannot bring about on a real disk (a full disk, a failed
// allocation, a flush that fails). Each file operation that can fail asks the hook, when
// one is installed, whether it should fail this time; the operation then fails as it would on
// its own. With no hook installed the cost is one test of a pointer.

namespace framework {

enum class FaultSite {
    Delete,
    Open,
    Length,
    Read,
    Write,
    Close,
    Allocate,
    Seek,
    Truncate,      // ending a file where it stands
    Flush,         // making what was written durable
    Lock,          // the lock that lets one rewrite run at a time
    ApplySecurity, // making a file with a DACL
    Hold,          // opening a file without sharing, to rewrite it
    Record,        // writing the note that an interrupted rewrite leaves, in the registry
};

// Returns true when the operation at site is to fail.
using FaultHook = bool (*)(FaultSite site);

// Installs hook (null: nothing is made to fail) and returns the one it replaces.
FaultHook SetFaultHook(FaultHook hook);

namespace detail {
extern FaultHook g_faultHook;
}

inline bool FaultInjected(FaultSite site) {
    return detail::g_faultHook != nullptr && detail::g_faultHook(site);
}

} // namespace framework
