#include "convert/rewrite_file.h"

#include "convert/content_pieces.h"
#include "convert/document_hold.h"
#include "convert/file_safeguards.h"
#include "convert/own_files.h"
#include "convert/rewrite_record.h"
#include "convert/rewrite_recovery.h"
#include "convert/tell_user.h"
#include "framework/file.h"
#include "framework/file_exception.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace eolwise {

namespace {

using framework::File;
using framework::FileException;

// What one rewrite works with, from the hold on the document to its end.
struct Rewrite {
    const char* path;
    LineEndingMode mode;
    File& document;
    ContentPieces& pieces;
    RewriteRecord& record;
    RewriteNote note;
    File copy;
    bool noted; // the note was written
};

void TellCopyFailed(const std::string& copyPath, DWORD error) {
    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error));
    Tell({"Failed to copy to temporary file ", copyPath.c_str(), " - error ", code});
}

void CloseQuietly(File& file) {
    try {
        file.Close();
    } catch (const FileException&) {
        // The handle is gone all the same.
    }
}

// The name beside the document; empty when it would be too long.
std::string BesideName(const char* documentPath) {
    if (std::strlen(documentPath) + sizeof(".tmp") > MAX_PATH) {
        return std::string();
    }
    return std::string(documentPath) + ".tmp";
}

void TellNoRoom(const char* documentPath) {
    Tell({"The file ", documentPath,
          " was not converted: the temporary folder can't be used, and the path is too long for "
          "a temporary copy beside it."});
}

enum class Copied {
    Whole,
    Binary,
    Failed, // told to the user
};

// Copies the held document into the file just made at r.note.copy, in pieces, and makes the
// copy durable. A failure of the copy's own file gives its error; one of the document raises.
Copied FillCopy(Rewrite& r, DWORD& error) {
    try {
        r.document.SeekToBegin();
        std::uint64_t copied = 0;
        if (r.pieces.CopyUnlessNul(r.document, r.copy, copied)) {
            return Copied::Binary;
        }
        r.copy.Flush();
        r.note.savedSize = copied;
        return Copied::Whole;
    } catch (const FileException& e) {
        if (e.fileName() != r.note.copy) {
            throw;
        }
        error = e.osError();
        return Copied::Failed;
    }
}

// Names the copy in the note, then makes it and fills it. False with the system's error when
// the copy can't be made or filled there; a name that is taken is never replaced. A name beside
// the document is named on the disk before it is made: a file there that no note names is the
// user's to recovery, and would stop every later save of the document.
bool CopyAt(Rewrite& r, const std::string& copyPath, bool beside, PSECURITY_DESCRIPTOR security,
            Copied& copied, DWORD& error) {
    copied = Copied::Failed;
    r.note.copy = copyPath;
    r.note.copyId = FileId();
    // The note is made before any file: whatever a stop leaves, the note tells of it.
    error =
        r.noted ? r.record.Write(r.note, beside) : r.record.Start(r.note, r.note.folder, security);
    if (error == ERROR_SUCCESS && !r.noted && beside) {
        error = r.record.Write(r.note, true);
    }
    if (error != ERROR_SUCCESS) {
        TellNoteFailed(r.path, error);
        return true;
    }
    r.noted = true;
    try {
        r.copy.Open(copyPath.c_str(), File::modeCreate | File::modeNoReplace | File::modeReadWrite,
                    security);
        r.note.copyId = FileId{r.copy.Index()};
    } catch (const FileException& e) {
        CloseQuietly(r.copy);
        error = e.osError();
        return false;
    }
    bool identified = false;
    try {
        error = r.record.Write(r.note, beside);
        identified = error == ERROR_SUCCESS;
        copied = identified ? FillCopy(r, error) : Copied::Failed;
    } catch (...) {
        // The document could not be read, or memory ran out: the copy goes before the report.
        CloseQuietly(r.copy);
        DeleteOwnFile(copyPath);
        throw;
    }
    if (copied == Copied::Whole) {
        return true;
    }
    CloseQuietly(r.copy);
    DeleteOwnFile(copyPath);
    if (!identified) {
        TellNoteFailed(r.path, error);
        return true;
    }
    return copied == Copied::Binary;
}

// The copy in the temporary folder, under a name of the add-in's own, else beside the document;
// the message only when neither place takes it.
Copied MakeCopy(Rewrite& r, PSECURITY_DESCRIPTOR security) {
    Copied copied = Copied::Failed;
    DWORD error = ERROR_SUCCESS;
    if (!r.note.folder.empty()) {
        OwnNames names(r.note.folder, ".tmp");
        for (;;) {
            if (CopyAt(r, names.Current(), false, security, copied, error)) {
                return copied;
            }
            if (error != ERROR_FILE_EXISTS || !names.Next()) {
                break;
            }
        }
    }
    const std::string beside = BesideName(r.path);
    if (beside.empty()) {
        TellNoRoom(r.path);
        return Copied::Failed;
    }
    if (!CopyAt(r, beside, true, security, copied, error)) {
        TellCopyFailed(beside, error);
        return Copied::Failed;
    }
    return copied;
}

enum class Outcome {
    Replaced, // the document holds the converted content
    Restored, // a failure after it was touched, and the saved content is back in it
    Lost,     // the saved content is only in the copy now
};

// Writes the copy back into the document, through the same handle, and makes it durable.
Outcome PutBack(Rewrite& r) {
    try {
        const std::uint64_t read = r.pieces.Replace(r.copy, LineEndingMode::Default, r.document);
        return read == r.note.savedSize ? Outcome::Restored : Outcome::Lost;
    } catch (const FileException&) {
        return Outcome::Lost;
    } catch (const std::bad_alloc&) {
        return Outcome::Lost;
    }
}

// Empties the document and writes the conversion of the copy into it, piece by piece: whatever
// a stop leaves is the conversion's beginning, then zeros or nothing, which recovery knows. A
// failure is told, and puts the saved content back; the lock shows what is told once it is let go.
Outcome ConvertInPlace(Rewrite& r) {
    try {
        // The copy is read back whole: its content is the document's, which nobody could change
        // while it was held.
        if (r.pieces.Replace(r.copy, r.mode, r.document) != r.note.savedSize) {
            throw FileException(FileException::Cause::EndOfFile, ERROR_HANDLE_EOF, r.note.copy);
        }
        return Outcome::Replaced;
    } catch (const FileException& e) {
        TellFileError(e);
    } catch (const std::bad_alloc&) {
        // A small allocation can still fail once the pieces took what memory there was.
        Tell({"There is not enough memory to convert the file ", r.path, "."});
    }
    const Outcome outcome = PutBack(r);
    if (outcome == Outcome::Lost) {
        Tell({"The file ", r.path, " could not be restored. Its saved content is in ",
              r.note.copy.c_str(), "."});
    }
    return outcome;
}

// With the document held: the note, the copy, then the conversion in place.
void RewriteHeld(Rewrite& r) {
    PrivateSecurity security;
    DWORD error = ERROR_SUCCESS;
    if (!security.Make(error)) {
        Tell({"The file ", r.path,
              " was not converted: the rights of its temporary copy could not be set (error ",
              ErrorText(error).text, "). It was left as saved."});
        return;
    }
    GetSystemTimeAsFileTime(&r.note.time);
    if (MakeCopy(r, security.get()) != Copied::Whole) {
        return;
    }
    r.note.stage = NoteStage::Rewriting;
    error = r.record.Write(r.note, true);
    if (error != ERROR_SUCCESS) {
        CloseQuietly(r.copy);
        DeleteOwnFile(r.note.copy);
        TellNoteFailed(r.path, error);
        return;
    }
    const Outcome outcome = ConvertInPlace(r);
    // A copy left beside the document would stop every later save of it, so there the note says
    // on the disk that the document is whole before the copy goes, and goes last. Elsewhere the
    // note goes first: a stop between the two leaves a stray copy under a name that the next
    // save passes over, never a note whose copy is gone, which recovery would call lost.
    const bool beside = IsBesideName(r.note.copy, r.note.document);
    if (outcome != Outcome::Lost) {
        r.note.stage = NoteStage::Done;
        r.record.Write(r.note, beside);
    }
    CloseQuietly(r.copy);
    if (outcome == Outcome::Lost) {
        r.record.Keep();
    } else if (beside) {
        DeleteOwnFile(r.note.copy);
        r.record.Remove();
    } else {
        r.record.Remove();
        DeleteOwnFile(r.note.copy);
    }
    CloseQuietly(r.document);
}

// Holds the document, or says why it can't be held; false then.
bool Held(File& document, const char* path, const std::string& folder) {
    try {
        if (HoldDocument(document, path) == Hold::Held) {
            return true;
        }
        Tell({"The file ", path,
              " is in use by another program. It was left as saved, without conversion."});
    } catch (const FileException& e) {
        if (e.cause() == FileException::Cause::FileNotFound ||
            e.cause() == FileException::Cause::BadPath) {
            // Nothing to copy: said as a copy that failed, with the name it would have had.
            TellCopyFailed(folder.empty() ? BesideName(path) : OwnNames(folder, ".tmp").Current(),
                           e.osError());
        } else {
            TellFileError(e);
        }
    }
    return false;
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
        const std::string folder = TemporaryFolder();
        if (folder.empty() && BesideName(documentPath).empty()) {
            TellNoRoom(documentPath);
            return;
        }
        ContentPieces pieces;
        if (!pieces.Allocate(pieceSize)) {
            Tell({"There is not enough memory to convert the file ", documentPath,
                  ". It was left as saved."});
            return;
        }
        File document;
        if (!Held(document, documentPath, folder)) {
            return;
        }
        RewriteRecord note(record);
        Rewrite rewrite{documentPath, mode, document, pieces, note, RewriteNote(), File(), false};
        rewrite.note.document = documentPath;
        rewrite.note.folder = folder;
        rewrite.note.computer = ThisComputer();
        rewrite.note.mode = mode;
        RewriteHeld(rewrite);
    } catch (const FileException& e) {
        // A read of the held document failed before it was touched.
        TellFileError(e);
    } catch (const std::bad_alloc&) {
        // Only texts made before the document is touched can get here: it is untouched.
        Tell({"There is not enough memory to convert the file ", documentPath, "."});
    }
}

} // namespace eolwise
