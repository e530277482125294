#include "convert/file_safeguards.h"

#include "convert/tell_user.h"
#include "framework/fault_injection.h"

#include <cstdio>

namespace eolwise {

namespace {

struct ErrorText {
    explicit ErrorText(DWORD error) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(error));
    }
    char text[16];
};

} // namespace

bool LockForRewrite(RewriteLock& lock, const char* documentPath,
                    const framework::RegistryValue& record) {
    DWORD error = ERROR_SUCCESS;
    switch (lock.Take(record, kRewriteLockWait, error)) {
    case RewriteLock::Result::Taken:
        return true;
    case RewriteLock::Result::Busy:
        Tell({"The file ", documentPath,
              " was not converted: another saved file was still being converted. It was left as "
              "saved."});
        return false;
    case RewriteLock::Result::Failed:
        break;
    }
    Tell({"The file ", documentPath,
          " was not converted: the lock that lets one conversion run at a time could not be "
          "taken (error ",
          ErrorText(error).text, "). It was left as saved."});
    return false;
}

bool ReadIdentity(Safeguards& guard, const char* documentPath) {
    DWORD error = ERROR_SUCCESS;
    if (!guard.identity.Read(documentPath, error)) {
        if (error == ERROR_NO_UNICODE_TRANSLATION) {
            Tell({"The file ", documentPath,
                  " was not converted: its name on disk has characters that the system's code "
                  "page cannot hold. It was left as saved."});
            return false;
        }
        Tell({"The file ", documentPath,
              " was not converted: its permissions could not be read (error ",
              ErrorText(error).text, "). It was left as saved."});
        return false;
    }
    // A document that can't be looked at now fails its copy, which says so.
    StampOf(guard.identity.path().c_str(), guard.copied);
    return true;
}

bool CreateWithIdentity(const std::string& path, const DocumentIdentity& identity, DWORD& error) {
    error = ERROR_SUCCESS;
    if (identity.security() != nullptr &&
        framework::FaultInjected(framework::FaultSite::ApplySecurity)) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    if (!identity.CreateNew(path)) {
        error = GetLastError();
        return false;
    }
    return true;
}

bool ApplyDocumentSecurity(const std::string& path, const DocumentIdentity& identity,
                           DWORD& error) {
    error = ERROR_SUCCESS;
    if (identity.security() == nullptr) {
        return true;
    }
    if (framework::FaultInjected(framework::FaultSite::ApplySecurity)) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    if (!SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, identity.security())) {
        const DWORD refused = GetLastError();
        // A temporary folder on a volume that keeps no rights (FAT, as RAM disks often are) can
        // hold the copy as it always did.
        if (refused == ERROR_NOT_SUPPORTED || refused == ERROR_INVALID_FUNCTION) {
            return true;
        }
        error = refused;
        return false;
    }
    return true;
}

bool ReadyToDelete(DocumentHold& hold, const char* documentPath, const std::string& copyPath,
                   LineEndingMode mode, Safeguards& guard) {
    DWORD error = ERROR_SUCCESS;
    const DocumentHold::Result held = hold.Take(documentPath, error);
    if (held == DocumentHold::Result::InUse) {
        Tell({"The file ", documentPath,
              " is in use by another program. It was left as saved, without conversion."});
        return false;
    }
    // Without the right to delete it, the document can't be held either; it is then emptied
    // and written in place, as when its delete fails.
    FileStamp now;
    FileStamp copy;
    const bool unchanged =
        (held == DocumentHold::Result::Held ? hold.Stamp(now) : StampOf(documentPath, now)) &&
        StampOf(copyPath.c_str(), copy) && now == guard.copied && copy.size == guard.copied.size;
    if (!unchanged) {
        Tell({"The file ", documentPath,
              " was changed by another program while it was being converted. It was left as it "
              "is now, without conversion."});
        return false;
    }
    return NoteTheRewrite(guard, documentPath, copyPath, mode, false);
}

bool NoteTheRewrite(Safeguards& guard, const char* documentPath, const std::string& copyPath,
                    LineEndingMode mode, bool copying) {
    RewriteNote note;
    note.document = guard.identity;
    note.copy = copyPath;
    note.mode = mode;
    note.savedSize = guard.copied.size;
    note.copying = copying;
    const DWORD error = static_cast<DWORD>(guard.record.Write(note));
    if (error != ERROR_SUCCESS) {
        Tell({"The file ", documentPath,
              " was not converted: the note that lets an interrupted conversion be undone could "
              "not be written (error ",
              ErrorText(error).text, "). It was left as saved."});
        return false;
    }
    return true;
}

} // namespace eolwise
