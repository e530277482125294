#include "convert/file_safeguards.h"

#include <cstdio>

namespace eolwise {

ErrorText::ErrorText(DWORD error) {
    // The largest 32-bit code, 4294967295, has ten digits, so it fits with its NUL.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(error));
}

bool LockForRewrite(RewriteLock& lock, const char* documentPath, const JournalPlace& place,
                    SaveReport& report) {
    const StepResult taken = lock.TakeDocument(place.key, documentPath);
    if (taken.ok()) {
        return true;
    }
    if (taken.error() == kLockBusy) {
        report.Tell(
            {"The file ", documentPath,
             " was not converted: another saved file was still being converted. It was left as "
             "saved."});
        return false;
    }
    report.error = taken.error();
    report.Tell({"The file ", documentPath,
                 " was not converted: the lock that lets one conversion run at a time could not be "
                 "taken (error ",
                 ErrorText(taken.error()).text, "). It was left as saved."});
    return false;
}

void TellNoteFailed(SaveReport& report, const char* documentPath, DWORD error) {
    report.error = error;
    report.Tell({"The file ", documentPath,
                 " was not converted: the note that lets an interrupted conversion be undone could "
                 "not be written (error ",
                 ErrorText(error).text, "). It was left as saved."});
}

} // namespace eolwise
