#pragma once

// The steps around a save that keep the saved content safe, and their messages: one save of a
// document at a time, and the pointer that names a journal beside its document.

#include "convert/journal_place.h"
#include "convert/rewrite_lock.h"
#include "convert/save_report.h"

#include <windows.h>

namespace eolwise {

// A system error code as text.
struct ErrorText {
    explicit ErrorText(DWORD error);
    char text[16];
};

// Takes the document's lock, waiting for another process's save of it while that moves on.
// False, told to the user, when it can't be taken.
bool LockForRewrite(RewriteLock& lock, const char* documentPath, const JournalPlace& place,
                    SaveReport& report);

// Tells the user that the note of the rewrite of documentPath could not be written.
void TellNoteFailed(SaveReport& report, const char* documentPath, DWORD error);

} // namespace eolwise
