#pragma once

// The locks that keep two saves of one document, or a save and the recovery of its journal,
// from running at once among all the processes of this user that load the module, in every
// session and elevated or not. Each document has its own, named after its full path letter
// case aside: saves of other documents never wait, and two spellings of one file (a short name,
// a link) that take two locks still can't both hold the file. Versions before journals took one
// lock for every document; recovery takes that one for their notes.
//
// A waiter waits as long as the holder makes progress, and gives up once it has made none for a
// few seconds: a host frozen in the middle of a save holds up nobody for long.
//
// Nobody waits on a person inside a lock: a save reports what it did, and the host shows that
// once the lock is released, so another host's save waits only for file work.

#include "convert/step_result.h"
#include "framework/owners.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <string>

namespace eolwise {

// The error of a take that found the lock still held by another save making no progress, or by
// this very thread.
constexpr DWORD kLockBusy = ERROR_BUSY;

class RewriteLock {
public:
    RewriteLock() = default;
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;

    // The lock of the document at documentPath, among those of the add-in's key.
    StepResult TakeDocument(const char* key, const char* documentPath);

    // The lock for every document that versions before journals took, waiting up to wait ms.
    StepResult TakeEarlier(const framework::RegistryValue& place, DWORD wait);

    // Whether the lock was taken from a holder that died with it.
    bool abandoned() const { return abandoned_; }

    // Tells anyone waiting for the lock that its holder moves on. Cheap: at most one call to
    // the system every so often.
    void Progress();

private:
    StepResult Take(const char* prefix, const std::string& rest, DWORD wait);
    StepResult Wait(DWORD wait);
    // Counts the lock as this thread's, held.
    void Own();
    void FindProgress();

    std::string name_;
    HANDLE mutex_ = nullptr;
    HANDLE progress_ = nullptr;
    // Held here where the process's table of them had no room.
    framework::UniqueHandle ownMutex_;
    framework::UniqueHandle ownProgress_;
    // The document's part of the progress's name; empty for a lock that tells none.
    std::string progressName_;
    DWORD lastProgress_ = 0;
    bool owned_ = false;
    bool abandoned_ = false;
    // The lock this thread took before this one.
    RewriteLock* outer_ = nullptr;
};

// How long a save waits on a holder that makes no progress before it leaves its file as saved,
// told so.
constexpr DWORD kStalledLockWait = 3000;

} // namespace eolwise
