#include "convert/rewrite_file.h"

#include "convert/content_comparison.h"
#include "convert/content_pieces.h"
#include "convert/file_safeguards.h"
#include "convert/rewrite_recovery.h"
#include "convert/tell_user.h"
#include "framework/fault_injection.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/message_box.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace eolwise {

namespace {

using framework::FaultInjected;
using framework::FaultSite;
using framework::File;
using framework::FileException;

struct TemporaryPath {
    std::string path;
    // The name beside the document, not one the system made for us.
    bool beside;
};

// A name in the system's temporary folder, else the document's path with ".tmp" appended; an
// empty path when that one is too long too. The room for the name is taken first: short of
// memory once the system made the file, it would stay.
TemporaryPath MakeTemporaryPath(const char* documentPath) {
    TemporaryPath temporary{std::string(), false};
    temporary.path.reserve(MAX_PATH);
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    // The system's name needs 14 characters beyond the folder: Windows refuses a folder that
    // leaves less, and Wine can crash on one.
    if (length != 0 && length + 14 <= MAX_PATH) {
        char name[MAX_PATH];
        if (GetTempFileNameA(folder, "eolw", 0, name) != 0) {
            temporary.path = name;
            return temporary;
        }
    }
    if (std::strlen(documentPath) + sizeof(".tmp") > MAX_PATH) {
        return temporary;
    }
    temporary.path.append(documentPath).append(".tmp");
    temporary.beside = true;
    return temporary;
}

BOOL CopyWholeFile(const char* from, const char* to, BOOL failIfExists, FaultSite site) {
    if (FaultInjected(site)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return CopyFileA(from, to, failIfExists);
}

bool DeletePath(const std::string& path) {
    if (FaultInjected(FaultSite::Delete)) {
        return false;
    }
    return DeleteFileA(path.c_str()) != FALSE;
}

// Copies the document to the temporary path. A fallback name that is already taken belongs to
// the user and is never replaced; a name the system made for us is an empty file to replace.
// The copy is made over an empty file with the document's rights (beside the document, with its
// identity), so that no folder's rights open the saved content to more readers than the document.
// Once the name is ours, the note tells of the copy being made, so that it does not outlive a
// host that dies before the copy is whole.
bool CopyToTemporary(const char* documentPath, const TemporaryPath& temporary, LineEndingMode mode,
                     Safeguards& guard) {
    const bool takenBefore =
        temporary.beside && GetFileAttributesA(temporary.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    DWORD error = ERROR_SUCCESS;
    if (temporary.beside ? CreateWithIdentity(temporary.path, guard.identity, error)
                         : ApplyDocumentSecurity(temporary.path, guard.identity, error)) {
        bool noted = false;
        try {
            noted = NoteTheRewrite(guard, documentPath, temporary.path, mode, true);
        } catch (const std::bad_alloc&) {
            DeletePath(temporary.path);
            throw;
        }
        if (!noted) {
            DeletePath(temporary.path);
            return false;
        }
        if (CopyWholeFile(documentPath, temporary.path.c_str(), FALSE, FaultSite::Copy)) {
            return true;
        }
    }
    error = error != ERROR_SUCCESS ? error : GetLastError();
    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error));
    Tell({"Failed to copy to temporary file ", temporary.path.c_str(), " - error ", code});
    if (!takenBefore && error != ERROR_FILE_EXISTS) {
        DeletePath(temporary.path);
    }
    return false;
}

// The copy takes the document's attributes; a read-only temporary file could not be deleted.
void ClearReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

enum class Outcome {
    LeftAsSaved, // the document was not touched
    Replaced,    // it holds the converted content
    Restored,    // a failure after it was touched, and the saved content is back in it
    Lost,        // the saved content is only in the temporary file now
};

// Copies the saved content back over a document that was deleted or opened for writing, one
// that is gone made again with its identity first. One whose delete and recreation both failed
// still holds it, and a copy over it could only change its attributes. Before the user is told
// that it is lost, a look: a document that still holds the saved content lost nothing.
Outcome PutBack(bool touched, const char* documentPath, const std::string& temporaryPath,
                const DocumentIdentity& identity) {
    if (!touched) {
        return Outcome::LeftAsSaved;
    }
    DWORD error = ERROR_SUCCESS;
    if ((!CreateWithIdentity(documentPath, identity, error) && error != ERROR_FILE_EXISTS) ||
        !CopyWholeFile(temporaryPath.c_str(), documentPath, FALSE, FaultSite::CopyBack)) {
        return HoldsTheCopy(documentPath, temporaryPath.c_str()) ? Outcome::Restored
                                                                 : Outcome::Lost;
    }
    return Outcome::Restored;
}

void TellIfLost(Outcome outcome, const char* documentPath, const std::string& temporaryPath) {
    if (outcome == Outcome::Lost) {
        Tell({"The file ", documentPath, " could not be restored. Its saved content is in ",
              temporaryPath.c_str(), "."});
    }
}

void TellStillOpen(const char* documentPath, const std::string& temporaryPath) {
    Tell({"The file ", documentPath,
          " was not converted: another program still has it open, and it may be gone once that "
          "program closes it. Its saved content is in ",
          temporaryPath.c_str(), "."});
}

void TellMadeAgain(const char* documentPath, const std::string& temporaryPath) {
    Tell({"The file ", documentPath,
          " was made again by another program while it was being converted, and was left as "
          "that program made it. Its saved content is in ",
          temporaryPath.c_str(), "."});
}

// Reads the whole temporary copy, and only then replaces the document with its conversion: every
// failure up to the delete leaves the document as saved. The copy stays open from the first read
// to the last.
Outcome ReplaceDocument(const char* documentPath, const std::string& temporaryPath,
                        LineEndingMode mode, std::uint32_t pieceSize, Safeguards& guard) {
    bool touched = false;
    try {
        ContentPieces pieces;
        if (!pieces.Allocate(pieceSize)) {
            Tell({"There is not enough memory to convert the file ", documentPath,
                  ". It was left as saved."});
            return Outcome::LeftAsSaved;
        }
        File saved;
        saved.Open(temporaryPath.c_str(), File::modeRead);
        if (pieces.HoldsNul(saved)) {
            return Outcome::LeftAsSaved;
        }
        DocumentHold hold;
        if (!ReadyToDelete(hold, documentPath, temporaryPath, mode, guard)) {
            return Outcome::LeftAsSaved;
        }
        const DocumentHold::Deletion deletion = hold.Delete();
        if (deletion == DocumentHold::Deletion::Stayed) {
            // Nothing written at its name could outlast it: the copy is all that is sure to stay.
            TellStillOpen(documentPath, temporaryPath);
            return Outcome::Lost;
        }
        touched = deletion == DocumentHold::Deletion::Gone;
        // Once it is deleted, a file at its name is another program's.
        File document;
        document.Open(documentPath,
                      File::modeCreate | File::modeWrite | (touched ? File::modeNoReplace : 0u),
                      guard.identity.security(), guard.identity.attributes());
        touched = true;
        saved.SeekToBegin();
        pieces.Convert(saved, mode, document);
        document.Close();
        saved.Close();
        return Outcome::Replaced;
    } catch (const FileException& e) {
        // A volume that took the delete and kept the file leaves the saved content at the name.
        if (touched && e.osError() == ERROR_FILE_EXISTS &&
            !HoldsTheCopy(documentPath, temporaryPath.c_str())) {
            TellMadeAgain(documentPath, temporaryPath);
            return Outcome::Lost;
        }
        // The saved content goes back first: the document is whole again while the report waits
        // for the user.
        const Outcome outcome = PutBack(touched, documentPath, temporaryPath, guard.identity);
        TellFileError(e);
        TellIfLost(outcome, documentPath, temporaryPath);
        return outcome;
    } catch (const std::bad_alloc&) {
        // A small allocation (a path, an error's text) can still fail once the buffers took
        // what memory there was.
        const Outcome outcome = PutBack(touched, documentPath, temporaryPath, guard.identity);
        Tell({"There is not enough memory to convert the file ", documentPath, "."});
        TellIfLost(outcome, documentPath, temporaryPath);
        return outcome;
    }
}

} // namespace

void RewriteFile(const char* documentPath, LineEndingMode mode,
                 const framework::RegistryValue& record, std::uint32_t pieceSize) noexcept {
    if (mode == LineEndingMode::Default) {
        return;
    }
    try {
        RewriteLock lock;
        if (!LockForRewrite(lock, documentPath, record)) {
            return;
        }
        RecoverWithLockHeld(record);
        Safeguards guard(record);
        if (!ReadIdentity(guard, documentPath)) {
            return;
        }
        const char* const document = guard.identity.path().c_str();
        const TemporaryPath temporary = MakeTemporaryPath(document);
        if (temporary.path.empty()) {
            Tell({"The file ", document,
                  " was not converted: the temporary folder can't be used, and the path is too "
                  "long for a temporary copy beside it."});
            return;
        }
        if (!CopyToTemporary(document, temporary, mode, guard)) {
            return;
        }
        ClearReadOnly(temporary.path);
        if (ReplaceDocument(document, temporary.path, mode, pieceSize, guard) != Outcome::Lost) {
            DeletePath(temporary.path);
        }
    } catch (const std::bad_alloc&) {
        // Only texts made before the document's delete can get here: it is untouched.
        Tell({"There is not enough memory to convert the file ", documentPath, "."});
    }
}

} // namespace eolwise
