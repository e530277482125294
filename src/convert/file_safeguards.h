#pragma once

// The steps around a rewrite that keep the saved content safe, and their messages: one rewrite
// at a time, and a note that tells the next one, or the module's next start, of a rewrite that
// did not end.

#include "convert/rewrite_lock.h"

#include <windows.h>

namespace eolwise {

// A system error code as text.
struct ErrorText {
    explicit ErrorText(DWORD error);
    char text[16];
};

// Takes the lock, waiting for another process's rewrite a while. False, told to the user, when
// it can't be taken.
bool LockForRewrite(RewriteLock& lock, const char* documentPath,
                    const framework::RegistryValue& record);

// Tells the user that the note of the rewrite of documentPath could not be written.
void TellNoteFailed(const char* documentPath, DWORD error);

} // namespace eolwise
