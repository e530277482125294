// A save whose process died, or whose system stopped, leaves its journal; the next start finds
// the document in one of the states the stop can leave it in, or as someone made it since, and
// puts back only what the save itself left.
#include "convert/journal.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_recovery.h"
#include "framework/file.h"
#include "framework/worker_thread.h"

#include "rewrite_fixture.h"

#include <sddl.h>

namespace {

using eolwise::LineEndingMode;
using namespace std::string_literals;

const std::string kSaved = "a\nb\n";
const std::string kConverted = "a\r\nb\r\n";

FILETIME Later(FILETIME time, ULONGLONG seconds) {
    const ULONGLONG later = AsNumber(time) + seconds * 10000000ull;
    return {static_cast<DWORD>(later), static_cast<DWORD>(later >> 32)};
}

void SetLastWrite(const std::string& path, FILETIME time) {
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

class JournalRecoveryTest : public RewriteFixture {
protected:
    // A journal of a save of document with transform, holding saved, as the save writes it: its
    // record names its own file and the save's time.
    std::string Journal(const std::string& path, const std::string& document,
                        const std::string& saved, const eolwise::SaveTransform& transform,
                        FILETIME time) {
        EXPECT_TRUE(WriteWholeFile(path, saved));
        eolwise::JournalRecord record;
        record.document = std::wstring(document.begin(), document.end());
        const std::string computer = eolwise::ThisComputer();
        record.computer = std::wstring(computer.begin(), computer.end());
        record.transform = transform;
        record.savedSize = saved.size();
        record.time = time;
        eolwise::ContentCheck check;
        check.Add(reinterpret_cast<const unsigned char*>(saved.data()),
                  static_cast<std::uint32_t>(saved.size()));
        check.Result(record.sum, record.weighted);
        framework::File file;
        file.Open(path.c_str(), framework::File::modeReadWrite);
        record.journalIndex = file.Index();
        const std::string tail = eolwise::JournalTail(record);
        file.SeekTo(saved.size());
        file.Write(tail.data(), static_cast<std::uint32_t>(tail.size()));
        file.Close();
        return path;
    }

    std::string InFolder() const { return journalFolder_ + "\\eol1.journal"; }

    // A pointer to a journal beside its document.
    void Point(const std::string& journal, FILETIME time) {
        const eolwise::StepResult written = eolwise::WritePointer(place_, journal, time);
        ASSERT_TRUE(written.ok()) << "error " << written.error();
    }

    std::vector<eolwise::JournalPointer> Pointers() const { return eolwise::ReadPointers(place_); }

    static FILETIME Now() {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return now;
    }
};

std::string Restored(const std::string& path) {
    return "The conversion of the file " + path +
           " was interrupted when the program that saved it stopped. The file was restored with "
           "the content it was saved with.";
}

std::string Kept(const std::string& path, const std::string& what, const std::string& where) {
    return "The conversion of the file " + path +
           " was interrupted when the program that saved it stopped, and " + what +
           ". Its saved content is in " + where + ".";
}

// The journal of a Windows save of "a LF b LF" (6 bytes converted), in its folder and beside the
// document, and the document as the stop, or someone after it, left it. A document is put back
// only where each byte is the saved content's or the conversion's at its place (zeros past the
// saved end), at either length, last written no later than the save; whatever else stays, and the
// journal is given over to the user with the saved content alone.
TEST_F(JournalRecoveryTest, EachStateOfTheDocumentIsRecoveredOrLeftAlone) {
    const struct {
        const char* state;
        std::string document;
        ULONGLONG writtenLater; // seconds after the save began
        bool restored;
        bool kept;
    } rows[] = {
        {"not yet touched", kSaved, 0, false, false},
        {"not yet touched, written again later", kSaved, 3600, false, false},
        {"its growth reserved", "a\nb\n\0\0"s, 0, true, false},
        {"the first bytes written", "a\r\n\n\0\0"s, 0, true, false},
        {"the first bytes on the disk, not the growth", "a\r\nb"s, 0, true, false},
        {"a later write on the disk before an earlier one", "a\nbb\r\n"s, 0, true, false},
        {"the whole conversion written", kConverted, 0, false, false},
        {"the conversion, then shortened by another editor", "a\r\nb\r", 0, false, true},
        {"the saved content, then a line deleted", "a\n", 0, false, true},
        {"written since", "mine\n", 0, false, true},
        {"emptied since", "", 0, false, true},
        {"a mixture, but written later", "a\r\n\n\0\0"s, 3600, false, true},
    };
    for (bool beside : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.state) + (beside ? ", beside" : ", in its folder"));
            messages_.clear();
            const std::string path = documents_ / "notes.txt";
            ASSERT_TRUE(WriteWholeFile(path, row.document));
            const FILETIME began = Now();
            SetLastWrite(path, Later(began, row.writtenLater));
            const std::string journal = beside ? path + ".tmp" : InFolder();
            Journal(journal, path, kSaved, eolwise::SaveTransform{LineEndingMode::Windows}, began);
            if (beside) {
                Point(journal, began);
            }
            // Whatever the temporary folder is at this start.
            UseTemporaryFolder(documents_ / "another-temp");
            Recover(place_);
            UseTemporaryFolder(temporaryFolder_);
            EXPECT_EQ(ReadWholeFile(path), row.restored ? kSaved : row.document);
            EXPECT_EQ(FileExists(journal), beside && row.kept) << "the journal";
            EXPECT_TRUE(Pointers().empty());
            if (row.restored) {
                ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
                EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
            } else if (row.kept) {
                const std::string given = beside ? journal : journalFolder_ + "\\eol1.saved";
                ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
                EXPECT_EQ(messages_.boxes()[0].text,
                          Kept(path, "the file was changed since", given));
                EXPECT_EQ(ReadWholeFile(given), kSaved);
                DeleteFileA(given.c_str());
            } else {
                EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
            }
        }
    }
}

// A journal records the whole transform, and recovery judges the document against that
// transform's output: trimmed and without its final break, which the endings alone would not
// give. The save shrinks the file, and was cut before its length was set.
TEST_F(JournalRecoveryTest, TheRecordKeepsTheWholeTransform) {
    const eolwise::SaveTransform transform{LineEndingMode::Unix, true,
                                           eolwise::FinalNewline::Remove};
    const std::string saved = "a \r\nb\r\n";
    const std::string path = documents_ / "unix.txt";
    ASSERT_TRUE(WriteWholeFile(path, "a\nb" + saved.substr(3)));
    const FILETIME began = Now();
    SetLastWrite(path, began);
    Journal(InFolder(), path, saved, transform, began);
    framework::File file;
    file.Open(InFolder().c_str(), framework::File::modeRead);
    eolwise::JournalRecord record;
    ASSERT_EQ(eolwise::ReadJournal(file, record), eolwise::JournalState::Whole);
    file.Close();
    EXPECT_TRUE(record.transform == transform);
    EXPECT_EQ(record.savedSize, saved.size());
    EXPECT_TRUE(record.document == std::wstring(path.begin(), path.end()));
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), saved);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
}

// Files that recovery must not take for journals, or whose documents it must not open: each is
// left as it is, and its document too. A journal that never got whole (its document was not
// touched yet) goes without a word.
TEST_F(JournalRecoveryTest, OnlyTheUsersOwnJournalsAreBelieved) {
    const std::string path = Document("precious.txt", "");
    const FILETIME began = Now();
    const eolwise::SaveTransform windows{LineEndingMode::Windows};
    const std::string evil = "system(\"evil\");\n";

    // Planted in the temporary folder: no journal lies there.
    const std::string inTemp = temporaryFolder_ + "\\eol1.journal";
    Journal(inTemp, path, evil, windows, began);
    // A journal copied from elsewhere: its record names another file.
    const std::string copied = journalFolder_ + "\\eol2.journal";
    Journal(documents_ / "elsewhere.journal", path, evil, windows, began);
    ASSERT_TRUE(CopyFileA((documents_ / "elsewhere.journal").c_str(), copied.c_str(), FALSE));
    DeleteFileA((documents_ / "elsewhere.journal").c_str());
    // Never whole: cut in its record.
    const std::string cut = journalFolder_ + "\\eol3.journal";
    Journal(cut, path, evil, windows, began);
    {
        framework::File file;
        file.Open(cut.c_str(), framework::File::modeReadWrite);
        file.SeekTo(file.GetLength() - 3);
        file.SetEndHere();
    }
    // The user's own file beside another document, older than a pointer left to it.
    const std::string other = Document("other.txt", "mine\n");
    const std::string users = UserFile(other + ".tmp", "the user's own");
    SetLastWrite(users, LongAgo());
    Point(users, began);

    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(ReadWholeFile(other), "mine\n");
    EXPECT_EQ(ReadWholeFile(users), "the user's own");
    EXPECT_TRUE(FileExists(inTemp));
    EXPECT_TRUE(FileExists(copied));
    EXPECT_FALSE(FileExists(cut));
    EXPECT_TRUE(Pointers().empty());
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    DeleteFileA(inTemp.c_str());
    DeleteFileA(copied.c_str());
}

// A journal of another account's, as a planted one would be: it is not read.
TEST_F(JournalRecoveryTest, AJournalOfAnotherAccountIsIgnored) {
    const std::string path = Document("precious.txt", "");
    const FILETIME began = Now();
    SetLastWrite(path, began);
    Journal(InFolder(), path, "system(\"evil\");\n",
            eolwise::SaveTransform{LineEndingMode::Windows}, began);
    if (!OwnedBySystem(InFolder())) {
        DeleteFileA(InFolder().c_str());
        DeleteFileA(path.c_str());
        GTEST_SKIP() << "this system does not let a file's owner be set";
    }
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_TRUE(FileExists(InFolder()));
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    DeleteFileA(InFolder().c_str());
}

// A document that is not a file on a local disk is never opened: a share's, a device's. The
// journal is given over, and the user told where the saved content is.
TEST_F(JournalRecoveryTest, ADocumentOffTheLocalDisksIsNotOpened) {
    const std::string paths[] = {"\\\\10.255.255.1\\share\\notes.txt", documents_ / "nul.c",
                                 documents_ / "con.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        messages_.clear();
        Journal(InFolder(), path, kSaved, eolwise::SaveTransform{LineEndingMode::Windows}, Now());
        const DWORD start = GetTickCount();
        Recover(place_);
        EXPECT_LT(GetTickCount() - start, 1000u) << "waited on the document";
        const std::string given = journalFolder_ + "\\eol1.saved";
        ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
        EXPECT_EQ(messages_.boxes()[0].text,
                  Kept(path, "the file could not be opened to be restored", given));
        EXPECT_EQ(ReadWholeFile(given), kSaved);
        DeleteFileA(given.c_str());
    }
}

// The journal of a save that runs is its own; one whose document another program holds stays,
// told at the start, and is restored at a start once the document is let go.
TEST_F(JournalRecoveryTest, AJournalStaysWhileItsSaveRunsOrItsDocumentIsHeld) {
    const std::string path = documents_ / "notes.txt";
    ASSERT_TRUE(WriteWholeFile(path, "a\r\n\n\0\0"s));
    const FILETIME began = Now();
    SetLastWrite(path, began);
    Journal(InFolder(), path, kSaved, eolwise::SaveTransform{LineEndingMode::Windows}, began);
    {
        const HANDLE running = CreateFileA(InFolder().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(running, INVALID_HANDLE_VALUE);
        Recover(place_);
        CloseHandle(running);
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    EXPECT_TRUE(FileExists(InFolder()));
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    Recover(place_);
    CloseHandle(other);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              Kept(path, "the file is in use by another program", InFolder()));
    EXPECT_TRUE(FileExists(InFolder()));
    messages_.clear();
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), kSaved);
    EXPECT_FALSE(FileExists(InFolder()));
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
}

// A save that finds its document's lock abandoned (a host died holding it) recovers the journals
// first; a save that finds it free recovers none.
TEST_F(JournalRecoveryTest, AnAbandonedLockIsRecoveredFrom) {
    const std::string lost = documents_ / "lost.txt";
    const std::string saved = Document("saved.txt", "c\nd\n");
    for (bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "free");
        messages_.clear();
        ASSERT_TRUE(WriteWholeFile(lost, "a\r\n\n\0\0"s));
        const FILETIME began = Now();
        SetLastWrite(lost, began);
        Journal(InFolder(), lost, kSaved, eolwise::SaveTransform{LineEndingMode::Windows}, began);
        if (abandoned) {
            framework::WorkerThread dies([&] {
                auto* lock = new eolwise::RewriteLock;
                static_cast<void>(lock->TakeDocument(place_.key, saved.c_str()));
                ExitThread(0); // with the lock, as a process that dies
            });
        }
        Document("saved.txt", "c\nd\n");
        Save(saved.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        EXPECT_EQ(ReadWholeFile(saved), "c\r\nd\r\n");
        EXPECT_EQ(ReadWholeFile(lost), abandoned ? kSaved : "a\r\n\n\0\0"s);
        EXPECT_EQ(FileExists(InFolder()), !abandoned);
        EXPECT_EQ(messages_.boxes().size(), abandoned ? 1u : 0u) << MessageTexts();
    }
}

} // namespace
