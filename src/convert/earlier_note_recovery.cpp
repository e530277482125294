#include "convert/earlier_note_recovery.h"

#include "convert/content_comparison.h"
#include "convert/disk_paths.h"
#include "convert/earlier_note.h"
#include "convert/journal.h"
#include "convert/own_files.h"
#include "convert/recovery_steps.h"
#include "convert/rewrite_lock.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/owners.h"

#include <sddl.h>

#include <new>
#include <string>
#include <vector>

namespace eolwise {

namespace {

using framework::File;
using framework::FileException;

// A note may belong to a running save of a version before journals: a short wait, and it is
// left to the next start.
constexpr DWORD kEarlierLockWait = 2000;

// FAT keeps last-write times to 2 seconds.
constexpr ULONGLONG kTimeSlack = 2 * 10000000ull;

ULONGLONG AsNumber(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Errors that say a folder or its drive can't be reached now, rather than that a file is gone.
bool Unreachable(DWORD error) {
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_NOT_READY ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
           error == ERROR_NETNAME_DELETED || error == ERROR_DEV_NOT_EXIST ||
           error == ERROR_INVALID_DRIVE || error == ERROR_NETWORK_UNREACHABLE;
}

// Whether the note is to stay when recovery is done with it.
enum class Note { Goes, Stays };

struct Recovery {
    SaveReport& report;
    const RewriteNote& note;
    bool atStart;
};

// A note that stays is told once, at the start; a save's own look retries it quietly.
Note Stays(const Recovery& r, const char* what) {
    if (r.atStart) {
        TellKept(r.report, r.note.document, what, r.note.copy);
    }
    return Note::Stays;
}

enum class Copy { Ours, NotOurs, Gone, Unreachable };

// Whether the file at the note's copy is the one its rewrite made.
Copy LookAtCopy(const RewriteNote& note, std::uint64_t& size) {
    const framework::UniqueFileHandle file(
        CreateFileA(note.copy.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || !GetFileInformationByHandle(file.get(), &information)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Copy::Gone
               : Unreachable(error)          ? Copy::Unreachable
                                             : Copy::NotOurs;
    }
    size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (!OwnedByUser(file.get())) {
        return Copy::NotOurs;
    }
    if (!note.copyId.empty()) {
        return FileId::Of(information) == note.copyId ? Copy::Ours : Copy::NotOurs;
    }
    if (note.released) {
        // The released version made its copy before it wrote the note.
        return Copy::Ours;
    }
    // Stopped between making the copy and noting it: an empty file made since the note.
    return size == 0 && AsNumber(information.ftLastWriteTime) + kTimeSlack >= AsNumber(note.time)
               ? Copy::Ours
               : Copy::NotOurs;
}

// The document is gone (only the released version deleted it): it is made again with the DACL
// and attributes the note keeps, and the saved content.
Note RestoreMissing(const Recovery& r) {
    try {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!r.note.dacl.empty() &&
            !ConvertStringSecurityDescriptorToSecurityDescriptorA(
                r.note.dacl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
            return Stays(r, "the file could not be made again");
        }
        const framework::UniqueLocal<PSECURITY_DESCRIPTOR> owner(descriptor);
        File copy;
        copy.Open(r.note.copy.c_str(), File::modeRead);
        File document;
        document.Open(r.note.document.c_str(),
                      File::modeCreate | File::modeNoReplace | File::modeReadWrite, descriptor,
                      r.note.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        RestoreSavedContent(copy, r.note.savedSize, document);
    } catch (const FileException&) {
        return Stays(r, "the file could not be made again");
    }
    DeleteOwnFile(r.note.copy);
    TellRestored(r.report, r.note.document);
    return Note::Goes;
}

// Held without sharing from the comparison to the restore: nobody writes in between.
Note Restore(const Recovery& r) {
    const RewriteNote& note = r.note;
    File document;
    try {
        document.Open(note.document.c_str(), File::modeReadWrite);
    } catch (const FileException& e) {
        if (e.osError() == ERROR_FILE_NOT_FOUND) {
            return RestoreMissing(r);
        }
        if (HoldsTheCopy(note.document.c_str(), note.copy.c_str())) {
            DeleteOwnFile(note.copy);
            return Note::Goes;
        }
        return Stays(r, e.cause() == FileException::Cause::SharingViolation
                            ? "the file is in use by another program"
                            : "the file could not be opened to be restored");
    }
    const Likeness saved =
        CompareWithCopy(document.handle(), note.copy.c_str(), LineEndingMode::Default);
    const Likeness converted = CompareWithCopy(document.handle(), note.copy.c_str(), note.mode);
    if (saved == Likeness::Same || converted == Likeness::Same) {
        // Stopped before the document was touched, or after its last write: nothing was lost.
        DeleteOwnFile(note.copy);
        return Note::Goes;
    }
    if (saved == Likeness::Different && converted == Likeness::Different) {
        document.Close();
        TellKept(r.report, note.document, "the file was changed since", note.copy);
        return Note::Goes;
    }
    try {
        File copy;
        copy.Open(note.copy.c_str(), File::modeRead);
        RestoreSavedContent(copy, note.savedSize, document);
    } catch (const FileException&) {
        return Stays(r, "the file could not be restored");
    }
    document.Close();
    DeleteOwnFile(note.copy);
    TellRestored(r.report, note.document);
    return Note::Goes;
}

Note Recover(const Recovery& r) {
    const RewriteNote& note = r.note;
    if (!note.computer.empty() && _stricmp(note.computer.c_str(), ThisComputer().c_str()) != 0) {
        // A roaming profile's note: its files are on another computer.
        return Note::Stays;
    }
    const std::string folder = note.released ? TemporaryFolder() : note.folder;
    if ((!IsOwnName(note.copy, folder, ".tmp") && !IsBesideName(note.copy, note.document)) ||
        !IsLocalDiskPath(note.copy) || !IsLocalDiskPath(note.document)) {
        // Not a note of ours: no file it names is touched.
        return Note::Goes;
    }
    std::uint64_t size = 0;
    const Copy copy = LookAtCopy(note, size);
    if (note.stage != NoteStage::Rewriting) {
        // Stopped before the document was touched, or after it was whole on the disk.
        if (copy == Copy::Ours) {
            DeleteOwnFile(note.copy);
        }
        return Note::Goes;
    }
    if (copy == Copy::Unreachable) {
        if (r.atStart) {
            TellNotFound(r.report, note.document, note.copy);
        }
        return Note::Stays;
    }
    if (copy != Copy::Ours || size != note.savedSize) {
        TellNotFound(r.report, note.document, note.copy);
        return Note::Goes;
    }
    return Restore(r);
}

// The notes in the temporary folder, as their files' paths.
std::vector<std::string> NoteFiles(const std::string& folder) {
    std::vector<std::string> paths;
    if (folder.empty()) {
        return paths;
    }
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA((folder + "eol*" + kNoteExtension).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return paths;
    }
    do {
        const std::string path = folder + found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            IsOwnName(path, folder, kNoteExtension)) {
            paths.push_back(path);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return paths;
}

// Whether the note file at path is one the user made.
bool OwnNote(const std::string& path) {
    const framework::UniqueFileHandle file(
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    return file && OwnedByUser(file.get());
}

} // namespace

void RecoverEarlierNotes(const JournalPlace& place, bool atStart, SaveReport& report) {
    const framework::RegistryValue value = place.EarlierNote();
    RewriteNote note;
    const NoteState state = ReadNote(value, note);
    const std::string folder = TemporaryFolder();
    const bool seek = atStart && !folder.empty() && !EarlierNotesSought(place, folder);
    if (state == NoteState::Absent && !seek) {
        return;
    }
    RewriteLock lock;
    if (!lock.TakeEarlier(value, kEarlierLockWait).ok()) {
        return;
    }
    if (state == NoteState::Unreadable ||
        (state == NoteState::Read && Recover({report, note, atStart}) == Note::Goes)) {
        framework::RemoveValue(value);
    }
    if (!seek) {
        return;
    }
    bool stays = false;
    for (const std::string& path : NoteFiles(folder)) {
        RewriteNote noted;
        if (!OwnNote(path)) {
            continue; // nothing in the temporary folder that another user made is read
        }
        const NoteState read = ReadNoteFile(path, noted);
        if (read == NoteState::Unreadable ||
            (read == NoteState::Read && Recover({report, noted, atStart}) == Note::Goes)) {
            DeleteOwnFile(path);
        } else if (read == NoteState::Read) {
            stays = true;
        }
    }
    if (!stays) {
        MarkEarlierNotesSought(place, folder);
    }
}

} // namespace eolwise
