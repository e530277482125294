#include "convert/rewrite_recovery.h"

#include "convert/content_comparison.h"
#include "convert/content_pieces.h"
#include "convert/document_hold.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_record.h"
#include "convert/tell_user.h"
#include "framework/file_exception.h"
#include "framework/owners.h"

#include <new>

namespace eolwise {

namespace {

using framework::UniqueFileHandle;

// At the start a note may belong to another host's running rewrite: a short wait, and it is left
// to the next rewrite, which looks for one too.
constexpr DWORD kRecoveryLockWait = 2000;

// Writes the copy's bytes into file from its start, and ends the file there.
bool WriteCopyInto(HANDLE file, const char* copyPath) {
    ContentPieces pieces;
    if (!pieces.Allocate(kPieceSize) || SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        return false;
    }
    bool written = true;
    try {
        framework::File copy;
        copy.Open(copyPath, framework::File::modeRead);
        pieces.Convert(
            copy, LineEndingMode::Default, [&](const unsigned char* bytes, std::uint32_t count) {
                DWORD wrote = 0;
                written =
                    written && (count == 0 ||
                                (WriteFile(file, bytes, count, &wrote, nullptr) && wrote == count));
            });
    } catch (const framework::FileException&) {
        return false;
    }
    return written && SetEndOfFile(file) != FALSE;
}

void TellRestored(const RewriteNote& note) {
    Tell({"The conversion of the file ", note.document.path().c_str(),
          " was interrupted when the program that saved it stopped. The file was restored "
          "with the content it was saved with."});
}

void TellKept(const RewriteNote& note, const char* what) {
    Tell({"The conversion of the file ", note.document.path().c_str(),
          " was interrupted when the program that saved it stopped, and ", what,
          ". Its saved content is in ", note.copy.c_str(), "."});
}

// The document is gone: it is made again with what it was, and the saved content.
void RestoreMissing(const RewriteNote& note) {
    const UniqueFileHandle document = note.document.CreateNew(note.document.path());
    if (!document || !WriteCopyInto(document.get(), note.copy.c_str())) {
        TellKept(note, "the file could not be made again");
        return;
    }
    DeleteFileA(note.copy.c_str());
    TellRestored(note);
}

void Recover(const RewriteNote& note) {
    if (note.copying) {
        // Stopped before the document was touched: the copy, whole or not, is all there is to undo.
        DeleteFileA(note.copy.c_str());
        return;
    }
    FileStamp copy;
    if (!StampOf(note.copy.c_str(), copy) || copy.size != note.savedSize) {
        // The rewrite ended and deleted its copy, but not its note; or the copy is not whole.
        return;
    }
    const char* path = note.document.path().c_str();
    if (Gone(path)) {
        RestoreMissing(note);
        return;
    }
    // Held without sharing from the comparison to the restore: nobody writes in between.
    const UniqueFileHandle document(
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!document) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            TellKept(note, "the file is in use by another program");
        } else if (HoldsTheCopy(path, note.copy.c_str())) {
            DeleteFileA(note.copy.c_str());
        } else {
            TellKept(note, "the file could not be opened to be restored");
        }
        return;
    }
    const Likeness saved =
        CompareWithCopy(document.get(), note.copy.c_str(), LineEndingMode::Default);
    const Likeness converted = CompareWithCopy(document.get(), note.copy.c_str(), note.mode);
    if (saved == Likeness::Same || converted == Likeness::Same) {
        // Stopped before the delete, or after the last write: nothing was lost.
        DeleteFileA(note.copy.c_str());
        return;
    }
    if (saved == Likeness::Different && converted == Likeness::Different) {
        TellKept(note, "the file was changed since");
        return;
    }
    if (!WriteCopyInto(document.get(), note.copy.c_str())) {
        TellKept(note, "the file could not be restored");
        return;
    }
    DeleteFileA(note.copy.c_str());
    TellRestored(note);
}

} // namespace

void RecoverWithLockHeld(const framework::RegistryValue& place) {
    RewriteNote note;
    const NoteState state = ReadNote(place, note);
    if (state == NoteState::Absent) {
        return;
    }
    if (state == NoteState::Read) {
        Recover(note);
    }
    framework::RemoveValue(place);
}

void RecoverInterruptedRewrite(const framework::RegistryValue& place) noexcept {
    try {
        RewriteLock lock;
        DWORD error = ERROR_SUCCESS;
        if (lock.Take(place, kRecoveryLockWait, error) == RewriteLock::Result::Taken) {
            RecoverWithLockHeld(place);
        }
    } catch (const std::bad_alloc&) {
        // Nothing was touched; the note stays for the next start.
    }
}

} // namespace eolwise
