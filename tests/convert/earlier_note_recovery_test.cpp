// A save of a version before journals whose process died, or whose system stopped, left its
// note; the next start finds the document in one of the states the stop can leave it in, or as
// someone made it since, and touches no file that is not the user's and the add-in's own.
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_recovery.h"
#include "framework/worker_thread.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <sddl.h>

#include <cstdio>

namespace {

using eolwise::LineEndingMode;

const std::string kSaved = "a\nb\n";
const std::string kConverted = "a\r\nb\r\n";
constexpr char kMissing[] = "<missing>";

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
    return text;
}

// The file's index, as a note records its copy; zeros for no file.
std::string IdOf(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information = {};
    if (file != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(file, &information);
        CloseHandle(file);
    }
    return Hex(information.nFileIndexHigh) + Hex(information.nFileIndexLow);
}

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return name;
}

std::string Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Hex(now.dwHighDateTime) + Hex(now.dwLowDateTime);
}

class RewriteRecoveryTest : public RewriteFixture {
protected:
    // The note the released version left for a Windows rewrite of document, its copy at copy
    // holding size bytes, in the registry.
    void LeaveNote(const std::string& document, const std::string& copy, std::size_t size,
                   const std::string& extra = std::string()) {
        std::vector<std::string> note = {"document=" + document, "copy=" + copy, "mode=2",
                                         "size=" + std::to_string(size), "attributes=20"};
        if (!extra.empty()) {
            note.push_back(extra);
        }
        ASSERT_EQ(framework::WriteStrings(record_, note), ERROR_SUCCESS);
    }

    // The note a Windows rewrite of this version leaves, in a file in the temporary folder: at
    // stage (c, r or d), naming the file that is at copy now as its own (id "" for none).
    std::string LeaveNoteFile(const std::string& document, const std::string& copy,
                              std::size_t size, const char* stage, std::string id,
                              const std::string& folder, const std::string& computer) {
        const std::vector<std::string> strings = {"document=" + document,
                                                  "copy=" + copy,
                                                  "mode=2",
                                                  "size=" + std::to_string(size),
                                                  "codepage=" + std::to_string(GetACP()),
                                                  "time=" + Now(),
                                                  "copyid=" + id,
                                                  std::string("stage=") + stage,
                                                  "folder=" + folder,
                                                  "computer=" + computer};
        std::string data;
        for (const std::string& text : strings) {
            data += text + '\0';
        }
        const std::string path = temporaryFolder_ + "\\eol9.note";
        EXPECT_TRUE(WriteWholeFile(path, data + '\0'));
        return path;
    }

    std::string OwnFolder() const { return temporaryFolder_ + "\\"; }

    bool NoteLeft() const {
        std::vector<std::string> note;
        return framework::ReadStrings(record_, note) != ERROR_FILE_NOT_FOUND ||
               !FilesIn(temporaryFolder_, "*.note").empty();
    }

    // The notes, and the mark that the temporary folder was looked through.
    void RemoveNotes() {
        framework::RemoveValue(record_);
        framework::RemoveValue({HKEY_CURRENT_USER, recordKey_.c_str(), "EarlierNotesSought"});
        for (const std::string& note : FilesIn(temporaryFolder_, "*.note")) {
            DeleteFileA(note.c_str());
        }
    }

    std::string Copy(const std::string& bytes) {
        const std::string path = temporaryFolder_ + "\\eol1.tmp";
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        return path;
    }
};

std::string Restored(const std::string& path) {
    return "The conversion of the file " + path +
           " was interrupted when the program that saved it stopped. The file was restored with "
           "the content it was saved with.";
}

std::string NotFound(const std::string& path, const std::string& copy) {
    return "The file " + path +
           " was being converted when the program stopped; its saved content could not be found "
           "in " +
           copy + ".";
}

// The copy holds the saved content; the document is as the stop, or someone after it, left it.
// Each state with the note of this version and with one of the released version's.
TEST_F(RewriteRecoveryTest, EachStateOfTheDocumentIsRecoveredOrLeftAlone) {
    using namespace std::string_literals;
    const struct {
        const char* state;
        std::string document; // kMissing: there is none
        bool restored;        // the saved content is put back, and the user told so
        bool kept;            // the copy stays, and a message says where
    } rows[] = {
        {"missing", kMissing, true, false},
        {"empty", "", true, false},
        {"part of the conversion written", "a\r\nb", true, false},
        {"part of the put-back written", "a\nb", true, false},
        // A cut power leaves what had not reached the disk as zeros.
        {"part of the put-back on the disk, the rest of its size zeros", "a\n\0\0"s, true, false},
        {"part of the conversion on the disk, then zeros", "a\r\n\0\0"s, true, false},
        {"the whole conversion written", "a\r\nb\r\n", false, false},
        {"not yet touched", "a\nb\n", false, false},
        {"written since", "mine\n", false, true},
        {"the conversion and more", "a\r\nb\r\nmore\r\n", false, true},
        {"part of the copy, a zero, then more", "a\n\0b"s, false, true},
        {"the whole copy, then zeros", "a\nb\n\0"s, false, true},
    };
    for (bool released : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.state) + (released ? ", released note" : ""));
            messages_.clear();
            const std::string path = documents_ / "notes.txt";
            DeleteFileA(path.c_str());
            if (row.document != kMissing) {
                ASSERT_TRUE(WriteWholeFile(path, row.document));
            }
            const std::string copy = Copy(kSaved);
            if (released) {
                LeaveNote(path, copy, kSaved.size());
            } else {
                LeaveNoteFile(path, copy, kSaved.size(), "r", IdOf(copy), OwnFolder(),
                              ComputerName());
            }
            Recover(place_);
            EXPECT_FALSE(NoteLeft());
            const std::string expected = row.restored ? kSaved : row.document;
            EXPECT_EQ(ReadWholeFile(path), expected);
            EXPECT_EQ(FileExists(copy), row.kept);
            if (row.restored) {
                ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
                EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
            } else if (row.kept) {
                ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
                EXPECT_EQ(messages_.boxes()[0].text,
                          "The conversion of the file " + path +
                              " was interrupted when the program that saved it stopped, and the "
                              "file was changed since. Its saved content is in " +
                              copy + ".");
                EXPECT_EQ(ReadWholeFile(copy), kSaved);
            } else {
                EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
            }
            DeleteFileA(copy.c_str());
            RemoveNotes();
        }
    }
}

// Notes that name files recovery must not take for its own, or that it can't act on here; and
// the released version's notes. Each row: what is left of the document, the file the note names
// as its copy and the note, and what the user is told.
TEST_F(RewriteRecoveryTest, OnlyTheAddInsOwnFilesAreTouched) {
    const std::string document = documents_ / "notes.txt";
    const std::string mine = documents_ / "mine.txt";
    const std::string beside = document + ".tmp";
    const std::string own = temporaryFolder_ + "\\eol1.tmp";
    const std::string unreachable = documents_ / "no-such-folder\\";
    const std::string partial = "a\r\nb";
    enum Form { Released, Current, Elsewhere };
    enum IdOfCopy { Its, Other, None };
    const struct {
        const char* name;
        Form form;
        const char* stage;  // of a current note; for a released one "c" is copying
        std::string copy;   // the path the note names
        std::string held;   // what that file holds; kMissing for none
        bool old;           // the file there was last written long before the note
        IdOfCopy id;        // the copy id the note records
        std::string folder; // the note's temporary folder, when not the own one
        std::string before; // the document
        std::string after;  // the document after
        bool copyStays;
        bool noteStays;
        std::string message; // "" for none
    } rows[] = {
        {"a user's file as the copy, copying", Current, "c", mine, "my own", true, None, "", kSaved,
         kSaved, true, false, ""},
        {"a user's file as the copy, rewriting", Current, "r", mine, kSaved, true, Its, "", partial,
         partial, true, false, ""},
        {"a user's own .tmp beside the document, copying", Current, "c", beside, "my own", true,
         None, "", kSaved, kSaved, true, false, ""},
        {"a user's own empty .tmp beside the document, copying", Current, "c", beside, "", true,
         None, "", kSaved, kSaved, true, false, ""},
        {"a user's own .tmp beside the document, rewriting", Current, "r", beside, kSaved, true,
         Other, "", partial, partial, true, false, NotFound(document, beside)},
        {"the add-in's empty copy, made just before the host stopped", Current, "c", own, "", false,
         None, "", kSaved, kSaved, false, false, ""},
        {"the add-in's copy, part made", Current, "c", own, "a\n", false, Its, "", kSaved, kSaved,
         false, false, ""},
        {"the add-in's copy after the document was done", Current, "d", own, kSaved, false, Its, "",
         kConverted, kConverted, false, false, ""},
        {"the copy gone", Current, "r", own, kMissing, false, Its, "", partial, partial, false,
         false, NotFound(document, own)},
        {"the copy's folder can't be reached", Current, "r", unreachable + "eol1.tmp", kMissing,
         false, Its, unreachable, partial, partial, false, true,
         NotFound(document, unreachable + "eol1.tmp")},
        {"from another computer", Elsewhere, "r", own, kSaved, false, Its, "", partial, partial,
         true, true, ""},
        {"released, copying", Released, "c", own, "a\n", false, None, "", kSaved, kSaved, false,
         false, ""},
        {"released, the document part written", Released, "r", own, kSaved, false, None, "",
         partial, kSaved, false, false, Restored(document)},
        {"released, the copy gone", Released, "r", own, kMissing, false, None, "", partial, partial,
         false, false, NotFound(document, own)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages_.clear();
        ASSERT_TRUE(WriteWholeFile(document, row.before));
        DeleteFileA(mine.c_str());
        DeleteFileA(beside.c_str());
        DeleteFileA(own.c_str());
        if (row.held != kMissing) {
            ASSERT_TRUE(WriteWholeFile(row.copy, row.held));
            if (row.old) {
                const HANDLE file = CreateFileA(row.copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                OPEN_EXISTING, 0, nullptr);
                const FILETIME old = LongAgo();
                SetFileTime(file, nullptr, nullptr, &old);
                CloseHandle(file);
            }
        }
        const std::string id = row.id == Its     ? IdOf(row.copy)
                               : row.id == Other ? IdOf(document)
                                                 : std::string(16, '0');
        if (row.form == Released) {
            LeaveNote(document, row.copy, kSaved.size(),
                      std::string(row.stage) == "c" ? "copying=1" : "");
        } else {
            LeaveNoteFile(document, row.copy, kSaved.size(), row.stage, id,
                          row.folder.empty() ? OwnFolder() : row.folder,
                          row.form == Elsewhere ? "ELSEWHERE" : ComputerName());
        }
        Recover(place_);
        EXPECT_EQ(ReadWholeFile(document), row.after) << "the document";
        EXPECT_EQ(FileExists(row.copy), row.copyStays) << "the file named as the copy";
        if (row.copyStays) {
            EXPECT_EQ(ReadWholeFile(row.copy), row.held) << "the file named as the copy";
        }
        EXPECT_EQ(NoteLeft(), row.noteStays) << "the note";
        if (row.message.empty()) {
            EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        } else {
            ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
            EXPECT_EQ(messages_.boxes()[0].text, row.message);
        }
        RemoveNotes();
    }
    DeleteFileA(mine.c_str());
    DeleteFileA(beside.c_str());
    DeleteFileA(own.c_str());
}

// A document made again gets the rights and attributes that the note keeps.
TEST_F(RewriteRecoveryTest, AMissingDocumentIsMadeAgainWithItsRightsAndAttributes) {
    const std::string model = Document("model.txt", "x");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_TRUE(SetFileSecurityA(model.c_str(), DACL_SECURITY_INFORMATION, descriptor));
    LocalFree(descriptor);
    const auto daclOf = [](const std::string& path) {
        char buffer[1024];
        DWORD size = 0;
        char* text = nullptr;
        if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer,
                              &size) ||
            !ConvertSecurityDescriptorToStringSecurityDescriptorA(
                buffer, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
            return std::string("<unreadable>");
        }
        const std::string dacl = text;
        LocalFree(text);
        return dacl;
    };
    const std::string dacl = daclOf(model);
    const std::string path = documents_ / "secret.txt";
    const std::string copy = Copy(kSaved);
    std::vector<std::string> note = {"document=" + path, "copy=" + copy,
                                     "mode=2",           "size=" + std::to_string(kSaved.size()),
                                     "attributes=26",    "dacl=" + dacl};
    ASSERT_EQ(framework::WriteStrings(record_, note), ERROR_SUCCESS);
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), kSaved);
    EXPECT_EQ(daclOf(path), dacl);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), 0x26u);
    EXPECT_FALSE(FileExists(copy));
    EXPECT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program has the half-written document open: it is not written under that program,
// the user is told where the saved content is, and the note stays, so that the next start, once
// that program let it go, restores it; a save in between does not.
TEST_F(RewriteRecoveryTest, ADocumentInUseIsRestoredOnceItIsLetGo) {
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string copy = Copy(kSaved);
    LeaveNoteFile(path, copy, kSaved.size(), "r", IdOf(copy), OwnFolder(), ComputerName());
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    Recover(place_);
    EXPECT_TRUE(NoteLeft());
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "The conversion of the file " + path +
                  " was interrupted when the program that saved it stopped, and the file is in "
                  "use by another program. Its saved content is in " +
                  copy + ".");
    CloseHandle(other);
    messages_.clear();
    const std::string second = Document("second.txt", "c\nd\n");
    Save(second.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb") << "recovered at a save";
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), kSaved);
    EXPECT_EQ(ReadWholeFile(second), "c\r\nd\r\n");
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(NoteLeft());
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
}

// While another rewrite runs, its note is its own: nothing is recovered.
TEST_F(RewriteRecoveryTest, TheNoteOfARunningRewriteIsLeftToIt) {
    const std::string path = documents_ / "running.txt";
    const std::string copy = Copy(kSaved);
    LeaveNote(path, copy, kSaved.size());
    const HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    framework::WorkerThread rewrite([&] {
        eolwise::RewriteLock lock;
        const eolwise::StepResult taken = lock.TakeEarlier(record_, 30000);
        EXPECT_TRUE(taken.ok()) << "error " << taken.error();
        SetEvent(held);
        WaitForSingleObject(release, 10000);
    });
    WaitForSingleObject(held, 40000);
    Recover(place_);
    SetEvent(release);
    rewrite.Join();
    CloseHandle(held);
    CloseHandle(release);
    EXPECT_TRUE(NoteLeft());
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(FileExists(copy));
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    framework::RemoveValue(record_);
    DeleteFileA(copy.c_str());
}

// Notes planted in a temporary folder that others can write, as a shared C:\TEMP is: one owned
// by another account, one whose copy another account owns, and one that names a share. None is
// acted on, and none of their files is touched or opened.
TEST_F(RewriteRecoveryTest, NotesThatAreNotTheUsersOwnAreIgnored) {
    const std::string path = Document("precious.txt", "");
    const std::string copy = Copy("system(\"evil\");\n");
    const std::string share = "\\\\10.255.255.1\\share\\";
    const struct {
        const char* name;
        bool noteOwned;
        bool copyOwned;
        bool onShare;
    } rows[] = {
        {"a copy on a share", true, true, true},
        {"a note of another account's", false, true, false},
        {"a copy of another account's", true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages_.clear();
        ASSERT_TRUE(WriteWholeFile(path, ""));
        const std::string named = row.onShare ? share + "eol1.tmp" : copy;
        const std::string note = LeaveNoteFile(path, named, 16, "r", IdOf(copy),
                                               row.onShare ? share : OwnFolder(), ComputerName());
        if ((!row.noteOwned && !OwnedBySystem(note)) || (!row.copyOwned && !OwnedBySystem(copy))) {
            RemoveNotes();
            DeleteFileA(copy.c_str());
            GTEST_SKIP() << "this system does not let a file's owner be set";
        }
        const DWORD start = GetTickCount();
        Recover(place_);
        EXPECT_LT(GetTickCount() - start, 1000u) << "a path on a share was opened";
        EXPECT_EQ(ReadWholeFile(path), "");
        EXPECT_TRUE(FileExists(copy));
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        RemoveNotes();
    }
    DeleteFileA(copy.c_str());
}

// A temporary folder is looked through for notes once: a start after that, with it or with
// another folder in between, costs no look at its files, however many it holds.
// A file in the temporary folder that is named as a note and is the user's own, but holds
// something else than a note or its beginning, is another program's: recovery leaves it.
TEST_F(RewriteRecoveryTest, AFileNamedAsANoteThatIsNoneIsLeftAlone) {
    const std::string foreign = temporaryFolder_ + "\\eolF00.note";
    ASSERT_TRUE(WriteWholeFile(foreign, "not a note"));
    framework::RemoveValue({HKEY_CURRENT_USER, recordKey_.c_str(), "EarlierNotesSought"});
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(foreign), "not a note");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    DeleteFileA(foreign.c_str());
}

TEST_F(RewriteRecoveryTest, ATemporaryFolderIsLookedThroughOnce) {
    Recover(place_);
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string copy = Copy(kSaved);
    LeaveNoteFile(path, copy, kSaved.size(), "r", IdOf(copy), OwnFolder(), ComputerName());
    Recover(place_);
    UseTemporaryFolder(documents_ / "another-temp");
    Recover(place_);
    UseTemporaryFolder(temporaryFolder_);
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_TRUE(NoteLeft());
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    framework::RemoveValue({HKEY_CURRENT_USER, recordKey_.c_str(), "EarlierNotesSought"});
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), kSaved);
    EXPECT_FALSE(NoteLeft());
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, Restored(path));
}

// Recovery runs at the start, not at every save: a save of any document leaves a note of
// another one to the next start.
TEST_F(RewriteRecoveryTest, ASaveRecoversNoNote) {
    const std::string lost = documents_ / "lost.txt";
    const std::string copy = Copy(kSaved);
    LeaveNote(lost, copy, kSaved.size());
    const std::string other = Document("other.txt", "c\nd\n");
    Save(other.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_EQ(ReadWholeFile(other), "c\r\nd\r\n");
    EXPECT_FALSE(FileExists(lost));
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(lost), kSaved);
    EXPECT_FALSE(FileExists(copy));
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, Restored(lost));
}

// A host that read names in the OEM code page left the note, and the next one reads them in the
// ANSI one: the note's paths still name the document and its copy, not their misread neighbours.
TEST_F(RewriteRecoveryTest, ANoteIsReadInTheCodePageItWasWrittenIn) {
    const std::wstring folder(documents_.path().begin(), documents_.path().end());
    const std::wstring wide = folder + L"\\caf\u00E9.txt";
    const auto narrowed = [&](UINT codePage) {
        char narrow[MAX_PATH] = {};
        WideCharToMultiByte(codePage, 0, wide.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
        return std::string(narrow);
    };
    ASSERT_NE(narrowed(CP_OEMCP), narrowed(CP_ACP)) << "one code page for both";
    ASSERT_TRUE(WriteWholeFile(wide, "a\r\nb"));
    const std::string copy = Copy(kSaved);
    LeaveNote(narrowed(CP_OEMCP), copy, kSaved.size(), "codepage=" + std::to_string(GetOEMCP()));
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(wide), kSaved);
    EXPECT_EQ(FilesIn(documents_.path()), std::vector<std::string>{narrowed(CP_ACP)});
    EXPECT_FALSE(FileExists(copy));
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find(narrowed(CP_ACP)), std::string::npos)
        << MessageTexts();
}

} // namespace
