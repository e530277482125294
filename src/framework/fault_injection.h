#pragma once

// A seam for the failures that a test cannot bring about on a real disk (a full disk, a failed
// allocation, a copy that fails half-way). Each file operation that can fail asks the hook, when
// one is installed, whether it should fail this time; the operation then fails as it would on
// its own. With no hook installed the cost is one test of a pointer.

namespace framework {

enum class FaultSite {
    Copy,     // a copy of a whole file
    CopyBack, // the copy that puts saved content back over a file
    Delete,
    Open,
    Length,
    Read,
    Write,
    Close,
    Allocate,
    Seek,
    Lock,          // the lock that lets one rewrite run at a time
    ReadSecurity,  // reading a file's DACL
    ApplySecurity, // making a file with a DACL
    Hold,          // opening a file without sharing, to replace it
    Record,        // writing the note that an interrupted rewrite leaves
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
