#include "convert/file_safeguards.h"

#include <cstdio>

namespace eolwise {

ErrorText::ErrorText(DWORD error) {
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(error));
}

bool LockForRewrite(RewriteLock& lock, const char* documentPath, const JournalPlace& place,
                    SaveReport& report) {
    DWORD error = ERROR_SUCCESS;
    switch (lock.TakeDocument(place.key, documentPath, error)) {
    case RewriteLock::Result::Taken:
        return true;
    case RewriteLock::Result::Busy:
        report.Tell(
            {"The file ", documentPath,
             " was not converted: another saved file was still being converted. It was left as "
             "saved."});
        return false;
    case RewriteLock::Result::Failed:
        break;
    }
    report.error = error;
    report.Tell({"The file ", documentPath,
                 " was not converted: the lock that lets one conversion run at a time could not be "
                 "taken (error ",
                 ErrorText(error).text, "). It was left as saved."});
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
