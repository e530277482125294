#include "convert/rewrite_recovery.h"

#include "convert/content_comparison.h"
#include "convert/disk_paths.h"
#include "convert/document_hold.h"
#include "convert/earlier_note_recovery.h"
#include "convert/journal.h"
#include "convert/own_files.h"
#include "convert/recovery_steps.h"
#include "convert/rewrite_lock.h"
#include "framework/file.h"
#include "framework/file_code_page.h"
#include "framework/file_exception.h"

#include <new>
#include <string>
#include <vector>

namespace eolwise {

namespace {

using framework::File;
using framework::FileException;

// FAT keeps last-write times to 2 seconds.
constexpr ULONGLONG kTimeSlack = 2 * 10000000ull;

// What a journal given over to the user is called: no longer a journal's name.
constexpr char kGivenExtension[] = ".saved";

ULONGLONG AsNumber(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct Found {
    std::string path;
    bool beside;
    FILETIME pointed; // when the pointer to one beside its document was written
};

struct Recovery {
    SaveReport& report;
    const JournalPlace& place;
    const Found& found;
    bool atStart;
    File journal;
    JournalRecord record;
    std::string document; // as the file functions read it here
};

void EndJournal(Recovery& r) {
    try {
        r.journal.Close();
    } catch (const FileException&) {
        // Closed all the same.
    }
    DeleteOwnFile(r.found.path);
    if (r.found.beside) {
        RemovePointer(r.place, r.found.path);
    }
}

// Left alone for what: the journal is cut to the saved content and given over to the user,
// who is told where it is.
void GiveOver(Recovery& r, const char* what) {
    std::string where = r.found.path;
    try {
        CutJournalRecord(r.journal, r.record);
        r.journal.Close();
    } catch (const FileException&) {
        TellKept(r.report, r.document, what, where);
        return;
    }
    if (r.found.beside) {
        RemovePointer(r.place, r.found.path);
    } else {
        const std::string given =
            where.substr(0, where.size() - (sizeof kJournalExtension - 1)) + kGivenExtension;
        if (MoveFileA(where.c_str(), given.c_str())) {
            where = given;
        }
    }
    TellKept(r.report, r.document, what, where);
}

// A journal that stays is told once, at the start; a save's own look retries it quietly.
void Stays(const Recovery& r, const char* what) {
    if (r.atStart) {
        TellKept(r.report, r.document, what, r.found.path);
    }
}

// The document held without sharing from the comparison to the restore: nobody writes between.
void Restore(Recovery& r) {
    RewriteLock lock;
    if (!lock.TakeDocument(r.place.key, r.document.c_str()).ok()) {
        return; // a save of that document runs: the journal waits for the next start
    }
    File document;
    const StepResult held = HoldDocument(document, r.document.c_str());
    if (InUse(held)) {
        Stays(r, "the file is in use by another program");
        return;
    }
    if (held.error() == ERROR_FILE_NOT_FOUND) {
        GiveOver(r, "the file was changed since");
        return;
    }
    if (!held.ok()) {
        Stays(r, "the file could not be opened to be restored");
        return;
    }
    if (GetFileType(document.handle()) != FILE_TYPE_DISK) {
        document.Close();
        GiveOver(r, "the file could not be opened to be restored");
        return;
    }
    Mixture mixture = Mixture::Other;
    try {
        File again;
        again.Open(r.found.path.c_str(), File::modeRead | File::shareAll);
        mixture = CompareWithJournal(document, r.journal, again, r.record);
    } catch (const FileException&) {
        Stays(r, "the file could not be restored");
        return;
    }
    if (mixture == Mixture::Saved || mixture == Mixture::Converted) {
        // Stopped before the document was touched, or after its last write: nothing was lost.
        document.Close();
        EndJournal(r);
        return;
    }
    // What the save can have left, last written no later than it can have left it.
    FILETIME written = {};
    if (mixture == Mixture::Other || !GetFileTime(document.handle(), nullptr, nullptr, &written) ||
        AsNumber(written) > AsNumber(r.record.time) + kTimeSlack) {
        document.Close();
        GiveOver(r, "the file was changed since");
        return;
    }
    try {
        RestoreSavedContent(r.journal, r.record.savedSize, document);
        document.Close();
    } catch (const FileException&) {
        Stays(r, "the file could not be restored");
        return;
    }
    EndJournal(r);
    TellRestored(r.report, r.document);
}

void Recover(const JournalPlace& place, const Found& found, bool atStart, SaveReport& report) {
    Recovery r{report, place, found, atStart, File(), JournalRecord(), std::string()};
    try {
        // Shared for reading alone: a running save holds its journal without sharing.
        r.journal.Open(found.path.c_str(), File::modeReadWrite | File::shareRead);
    } catch (const FileException& e) {
        if (found.beside && (e.cause() == FileException::Cause::FileNotFound ||
                             e.cause() == FileException::Cause::BadPath)) {
            RemovePointer(place, found.path);
        }
        return;
    }
    JournalState state = JournalState::Foreign;
    try {
        if (OwnedByUser(r.journal.handle())) {
            state = ReadJournal(r.journal, r.record);
        }
    } catch (const FileException&) {
        return;
    }
    if (state == JournalState::NotWhole && found.beside) {
        // A file made before its pointer is the user's own, which the save did not replace.
        FILETIME written = {};
        GetFileTime(r.journal.handle(), nullptr, nullptr, &written);
        if (AsNumber(written) + kTimeSlack < AsNumber(found.pointed)) {
            state = JournalState::Foreign;
        }
    }
    if (state == JournalState::NotWhole) {
        EndJournal(r);
        return;
    }
    const bool named =
        framework::NarrowExactly(r.record.document, framework::FileCodePage(), r.document);
    if (state == JournalState::Foreign ||
        (found.beside && (!named || BesideJournal(r.document).empty() ||
                          _stricmp(BesideJournal(r.document).c_str(), found.path.c_str()) != 0))) {
        // Not a journal of this user's saves: nothing it names is touched.
        if (found.beside) {
            RemovePointer(place, found.path);
        }
        return;
    }
    std::string computer;
    framework::NarrowExactly(r.record.computer, CP_ACP, computer);
    if (!computer.empty() && _stricmp(computer.c_str(), ThisComputer().c_str()) != 0) {
        return; // another computer's, in a profile that roams: its document is there
    }
    if (!named) {
        r.document = framework::AsShown(r.record.document);
        GiveOver(r, "the file could not be opened to be restored");
        return;
    }
    if (!IsLocalDiskPath(r.document)) {
        GiveOver(r, "the file could not be opened to be restored");
        return;
    }
    Restore(r);
}

std::vector<Found> Journals(const JournalPlace& place) {
    std::vector<Found> journals;
    const std::string folder = JournalFolder(place);
    if (!folder.empty()) {
        WIN32_FIND_DATAA found;
        const HANDLE find = FindFirstFileA((folder + "eol*" + kJournalExtension).c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string path = folder + found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    IsOwnName(path, folder, kJournalExtension)) {
                    journals.push_back({path, false, {}});
                }
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
    }
    for (const JournalPointer& pointer : ReadPointers(place)) {
        if (IsLocalDiskPath(pointer.journal)) {
            journals.push_back({pointer.journal, true, pointer.time});
        } else {
            RemovePointer(place, pointer.journal);
        }
    }
    return journals;
}

} // namespace

void RecoverJournals(const JournalPlace& place, bool atStart, SaveReport& report) {
    for (const Found& found : Journals(place)) {
        Recover(place, found, atStart, report);
    }
}

SaveReport RecoverInterruptedSaves(const JournalPlace& place) noexcept {
    SaveReport report;
    try {
        RecoverJournals(place, true, report);
        RecoverEarlierNotes(place, true, report);
    } catch (const std::bad_alloc&) {
        // Nothing was touched that is not whole again; what is left stays for the next start.
    }
    return report;
}

} // namespace eolwise
