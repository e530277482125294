#include "convert/rewrite_file.h"

#include "convert/binary_content.h"
#include "convert/content_pieces.h"
#include "convert/disk_paths.h"
#include "convert/document_hold.h"
#include "convert/file_safeguards.h"
#include "convert/journal.h"
#include "convert/own_files.h"
#include "convert/rewrite_recovery.h"
#include "framework/file.h"
#include "framework/file_code_page.h"
#include "framework/file_exception.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

namespace eolwise {

namespace {

using framework::File;
using framework::FileException;

// What one save works with, from the hold on the document to its end.
struct Rewrite {
    SaveReport& report;
    const char* path;
    const SaveTransform& transform;
    const JournalPlace& place;
    RewriteLock& lock;
    File& document;
    ContentPieces& pieces;
    std::uint64_t savedSize;
    PSECURITY_DESCRIPTOR security;
    // Where the journal lies, once it is made there.
    std::string journalPath;
    bool beside = false;
    File journal;
    JournalRecord record;
    // The output's length where the transform may grow the content; 0 where it can't.
    std::uint64_t outputSize = 0;
    // Why the last try to make and fill the journal failed, for its message.
    StepResult journalFailure = StepResult::Done();
    bool pointerFailed = false;
};

void TellCopyFailed(SaveReport& report, const std::string& journalPath, DWORD error) {
    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error));
    report.error = error;
    report.Tell({"Failed to copy to temporary file ", journalPath.c_str(), " - error ", code});
}

void TellNoRoom(SaveReport& report, const char* documentPath) {
    report.Tell(
        {"The file ", documentPath,
         " was not converted: the temporary folder can't be used, and the path is too long for "
         "a temporary copy beside it."});
}

void CloseQuietly(File& file) {
    try {
        file.Close();
    } catch (const FileException&) {
        // The handle is gone all the same.
    }
}

// Step 5, or the end of a save that stopped at 1: the journal goes, and its pointer after it.
void EndJournal(Rewrite& r) {
    CloseQuietly(r.journal);
    if (r.journalPath.empty()) {
        return;
    }
    DeleteOwnFile(r.journalPath);
    if (r.beside) {
        RemovePointer(r.place, r.journalPath);
    }
    r.journalPath.clear();
}

// Makes the journal in the journal folder, or beside the document once that is refused.
// Fails with the pointer's error (pointerFailed said) or the journal file's.
StepResult MakeJournal(Rewrite& r, const std::string& folder) {
    if (!r.beside) {
        OwnNames names(folder, kJournalExtension);
        // Room for the name first: once the file is made, nothing may fail before it is noted.
        r.journalPath.reserve(folder.size() + 16);
        try {
            CreateOwnFile(names, r.security, r.journal);
        } catch (const FileException& e) {
            return StepResult::Failed(e.osError());
        }
        r.journalPath = names.Current();
        return StepResult::Done();
    }
    const std::string path = BesideJournal(r.path);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Named on the disk before it is made: a file there that no pointer names is the user's.
    const StepResult pointed = WritePointer(r.place, path, now);
    if (!pointed.ok()) {
        RemovePointer(r.place, path);
        r.pointerFailed = true;
        return pointed;
    }
    r.journalPath.reserve(path.size());
    try {
        r.journal.Open(path.c_str(), File::modeCreate | File::modeNoReplace | File::modeReadWrite,
                       r.security);
    } catch (const FileException& e) {
        RemovePointer(r.place, path);
        return StepResult::Failed(e.osError());
    }
    r.journalPath = path;
    return StepResult::Done();
}

enum class Copied {
    Journaled, // step 2 reached
    Binary,    // nothing to do: ended at 1
    Unchanged, // the same
    Failed,    // told to the user
    Unread,    // the document could not be read: told to the user
};

// Steps 1 and 2 in one place: the copy pass, which fills the journal with the saved content as it
// finds whether the transform changes anything; then the record, and the journal's flush. A
// failure of the journal is kept in journalFailure.
Copied JournalAt(Rewrite& r, const std::string& folder) {
    bool binary = false;
    bool journalFailed = false;
    ContentCheck check;
    const auto fill = [&](const ContentPieces::Piece& piece) {
        if (piece.input == nullptr) {
            return true; // output alone, which only its length counts for
        }
        if (IsBinaryContent(piece.input, piece.inputCount)) {
            binary = true;
            return false;
        }
        if (!r.journal.IsOpen()) {
            if (piece.last && !piece.differs) {
                return false; // all of it in one piece, unchanged: no journal at all
            }
            r.journalFailure = MakeJournal(r, folder);
            if (!r.journalFailure.ok()) {
                journalFailed = true;
                return false;
            }
        }
        try {
            r.journal.Write(piece.input, piece.inputCount);
        } catch (const FileException& e) {
            r.journalFailure = StepResult::Failed(e.osError());
            journalFailed = true;
            return false;
        }
        check.Add(piece.input, piece.inputCount);
        r.lock.Progress();
        return true;
    };
    // The output's length matters only where it is longer: its growth is reserved.
    ContentPieces::Passed passed;
    try {
        r.document.SeekToBegin();
        passed = r.pieces.Convert(r.document, r.savedSize, r.transform, fill,
                                  ContentPieces::Output::UntilItDiffers);
    } catch (const FileException& e) {
        // The document's: fill catches the journal's own.
        EndJournal(r);
        r.report.TellFileError(e);
        return Copied::Unread;
    }
    // A pass that the journal stopped knows nothing of the content past that point.
    if (!journalFailed && (binary || !passed.differs)) {
        EndJournal(r);
        return binary ? Copied::Binary : Copied::Unchanged;
    }
    if (!journalFailed) {
        r.outputSize = passed.whole ? passed.written : 0;
        JournalRecord& record = r.record;
        check.Result(record.sum, record.weighted);
        record.savedSize = r.savedSize;
        record.transform = r.transform;
        GetSystemTimeAsFileTime(&record.time);
        try {
            record.journalIndex = r.journal.Index();
            const std::string tail = JournalTail(record);
            r.journal.Write(tail.data(), static_cast<std::uint32_t>(tail.size()));
            r.journal.Flush();
            return Copied::Journaled;
        } catch (const FileException& e) {
            r.journalFailure = StepResult::Failed(e.osError());
        }
    }
    EndJournal(r);
    return Copied::Failed;
}

// The journal in its folder, else beside the document; the message only when neither takes it.
Copied Journal(Rewrite& r, const std::string& folder) {
    if (!folder.empty()) {
        const Copied copied = JournalAt(r, folder);
        if (copied != Copied::Failed) {
            return copied;
        }
    }
    const std::string beside = BesideJournal(r.path);
    if (beside.empty()) {
        TellNoRoom(r.report, r.path);
        return Copied::Failed;
    }
    r.beside = true;
    r.pointerFailed = false;
    const Copied copied = JournalAt(r, folder);
    if (copied == Copied::Failed) {
        if (r.pointerFailed) {
            TellNoteFailed(r.report, r.path, r.journalFailure.error());
        } else {
            TellCopyFailed(r.report, beside, r.journalFailure.error());
        }
    }
    return copied;
}

// Where the saved content could not be put back: the journal stays for recovery, and the user is
// told where it is.
void KeepJournal(Rewrite& r) {
    r.report.outcome = SaveOutcome::Lost;
    r.report.keeper = r.journalPath;
    r.report.Tell({"The file ", r.path, " could not be restored. Its saved content is in ",
                   r.journalPath.c_str(), "."});
    CloseQuietly(r.journal);
    r.journalPath.clear();
}

void SetLastWriteTime(File& document, const FILETIME& time) {
    SetFileTime(document.handle(), nullptr, nullptr, &time);
}

// Step 2's growth: the output's length before its first byte, so that a full disk is found
// before anything is overwritten. False, told, when the disk can't take it.
bool ReserveGrowth(Rewrite& r) {
    if (r.outputSize <= r.savedSize) {
        return true;
    }
    FILETIME saved = {};
    GetFileTime(r.document.handle(), nullptr, nullptr, &saved);
    try {
        r.document.SeekTo(r.outputSize);
        r.document.SetEndHere();
        return true;
    } catch (const FileException& e) {
        r.report.TellFileError(e);
    }
    try {
        r.document.SeekTo(r.savedSize);
        r.document.SetEndHere();
    } catch (const FileException&) {
        // Zeros past the saved end at most, which the journal, kept, tells recovery.
        KeepJournal(r);
        return false;
    }
    SetLastWriteTime(r.document, saved);
    EndJournal(r);
    return false;
}

// Writes the journal's content, through transform, over the document from its start, then sets
// its length and flushes it. Raises the file exception of either file.
void WriteOver(Rewrite& r, const SaveTransform& transform) {
    r.document.SeekToBegin();
    r.journal.SeekToBegin();
    r.pieces.Convert(r.journal, r.savedSize, transform, [&](const ContentPieces::Piece& piece) {
        r.document.Write(piece.output, piece.outputCount);
        r.lock.Progress();
        return true;
    });
    r.document.SetEndHere();
    SetLastWriteTime(r.document, r.record.time);
    r.document.Flush();
}

// Steps 3 and 4. A failure is told and puts the saved content back; where even that fails, the
// journal stays for recovery and the user is told where the saved content is.
void Convert(Rewrite& r) {
    SetLastWriteTime(r.document, r.record.time);
    try {
        WriteOver(r, r.transform);
        r.report.outcome = SaveOutcome::Converted;
        return;
    } catch (const FileException& e) {
        r.report.TellFileError(e);
    } catch (const std::bad_alloc&) {
        // A small allocation can still fail once the pieces took what memory there was.
        r.report.Tell({"There is not enough memory to convert the file ", r.path, "."});
    }
    try {
        WriteOver(r, SaveTransform{});
        r.report.outcome = SaveOutcome::Restored;
        return;
    } catch (const FileException&) {
    } catch (const std::bad_alloc&) {
    }
    KeepJournal(r);
}

// With the document held: the journal, then the conversion in place.
void RewriteHeld(Rewrite& r, const std::string& folder) {
    try {
        if (Journal(r, folder) != Copied::Journaled) {
            return;
        }
    } catch (...) {
        // Memory ran out: the journal goes before the report.
        EndJournal(r);
        throw;
    }
    if (!ReserveGrowth(r)) {
        return;
    }
    Convert(r);
    CloseQuietly(r.document);
    EndJournal(r);
}

// Holds the document, or says why it can't be held; false then.
bool Held(SaveReport& report, File& document, const char* path, const std::string& folder) {
    const StepResult held = HoldDocument(document, path);
    if (held.ok()) {
        return true;
    }
    if (InUse(held)) {
        report.Tell({"The file ", path,
                     " is in use by another program. It was left as saved, without conversion."});
        return false;
    }
    const FileException::Cause cause = FileException::CauseFromOsError(held.error());
    if (cause == FileException::Cause::FileNotFound || cause == FileException::Cause::BadPath) {
        // Nothing to copy: said as a copy that failed, with the name it would have had.
        TellCopyFailed(report,
                       folder.empty() ? BesideJournal(path)
                                      : OwnNames(folder, kJournalExtension).Current(),
                       held.error());
    } else {
        report.TellFileError(FileException(cause, held.error(), path));
    }
    return false;
}

} // namespace

SaveReport RewriteFile(const char* documentPath, const SaveTransform& transform,
                       const JournalPlace& place, std::uint32_t pieceSize) noexcept {
    SaveReport report;
    if (!transform.CanChange()) {
        return report;
    }
    try {
        if (!IsDiskFilePath(documentPath)) {
            return report;
        }
        RewriteLock lock;
        if (!LockForRewrite(lock, documentPath, place, report)) {
            return report;
        }
        if (lock.abandoned()) {
            // A host died in the middle of a save of this document.
            RecoverJournals(place, false, report);
        }
        const std::string folder = JournalFolder(place);
        if (folder.empty() && BesideJournal(documentPath).empty()) {
            TellNoRoom(report, documentPath);
            return report;
        }
        File document;
        if (!Held(report, document, documentPath, folder)) {
            return report;
        }
        if (GetFileType(document.handle()) != FILE_TYPE_DISK) {
            return report;
        }
        const std::uint64_t savedSize = document.GetLength();
        ContentPieces pieces;
        if (!pieces.Allocate(pieceSize, savedSize)) {
            report.Tell({"There is not enough memory to convert the file ", documentPath,
                         ". It was left as saved."});
            return report;
        }
        PrivateSecurity security;
        const StepResult secured = security.Make();
        if (!secured.ok()) {
            report.error = secured.error();
            report.Tell({"The file ", documentPath,
                         " was not converted: the rights of its temporary copy could not be set "
                         "(error ",
                         ErrorText(secured.error()).text, "). It was left as saved."});
            return report;
        }
        Rewrite rewrite{report,
                        documentPath,
                        transform,
                        place,
                        lock,
                        document,
                        pieces,
                        savedSize,
                        security.get(),
                        std::string(),
                        false,
                        File(),
                        JournalRecord(),
                        0,
                        StepResult::Done(),
                        false};
        std::wstring wide;
        framework::WidenExactly(documentPath, framework::FileCodePage(), wide);
        rewrite.record.document = wide;
        framework::WidenExactly(ThisComputer(), CP_ACP, rewrite.record.computer);
        RewriteHeld(rewrite, folder);
    } catch (const FileException& e) {
        // The held document's length could not be read: it is untouched.
        report.TellFileError(e);
    } catch (const std::bad_alloc&) {
        // Only texts made before the document is touched can get here: it is untouched.
        report.Tell({"There is not enough memory to convert the file ", documentPath, "."});
    }
    return report;
}

} // namespace eolwise
