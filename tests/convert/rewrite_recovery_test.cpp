// A rewrite whose process died leaves its note; the next look at it finds the document in one
// of the states the death can leave it in, or as someone made it since.
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_recovery.h"
#include "framework/worker_thread.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <sddl.h>

namespace {

using eolwise::LineEndingMode;
using eolwise::RecoverInterruptedRewrite;

const std::string kSaved = "a\nb\n";
const std::string kConverted = "a\r\nb\r\n";
constexpr char kMissing[] = "<missing>";

class RewriteRecoveryTest : public RewriteFixture {
protected:
    // The note a Windows rewrite of document leaves, its copy at copy holding size bytes.
    void LeaveNote(const std::string& document, const std::string& copy, std::size_t size,
                   const std::string& extra = std::string()) {
        std::vector<std::string> note = {"document=" + document, "copy=" + copy, "mode=2",
                                         "size=" + std::to_string(size), "attributes=20"};
        if (!extra.empty()) {
            note.push_back(extra);
        }
        ASSERT_EQ(framework::WriteStrings(record_, note), ERROR_SUCCESS);
    }

    bool NoteLeft() const {
        std::vector<std::string> note;
        return framework::ReadStrings(record_, note) != ERROR_FILE_NOT_FOUND;
    }

    std::string Copy(const std::string& bytes) {
        const std::string path = temporaryFolder_ + "\\eol1.tmp";
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        return path;
    }
};

// The copy holds the saved content; the document is as the death, or someone after it, left it.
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
        {"part of the copy back written", "a\nb", true, false},
        // Windows' copy gives the file its whole size first; a cut power leaves what had not
        // reached the disk as zeros.
        {"part of the copy back written, the rest of its size zeros", "a\n\0\0"s, true, false},
        {"part of the conversion on the disk, then zeros", "a\r\n\0\0"s, true, false},
        {"the whole conversion written", "a\r\nb\r\n", false, false},
        {"not yet deleted", "a\nb\n", false, false},
        {"written since", "mine\n", false, true},
        {"the conversion and more", "a\r\nb\r\nmore\r\n", false, true},
        {"part of the copy, a zero, then more", "a\n\0b"s, false, true},
        {"the whole copy, then zeros", "a\nb\n\0"s, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        messages_.clear();
        const std::string path = documents_ / "notes.txt";
        DeleteFileA(path.c_str());
        if (row.document != kMissing) {
            ASSERT_TRUE(WriteWholeFile(path, row.document));
        }
        const std::string copy = Copy(kSaved);
        LeaveNote(path, copy, kSaved.size());
        RecoverInterruptedRewrite(record_);
        EXPECT_FALSE(NoteLeft());
        const std::string expected = row.restored ? kSaved : row.document;
        EXPECT_EQ(ReadWholeFile(path), expected);
        EXPECT_EQ(FileExists(copy), row.kept);
        if (row.restored) {
            ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
            EXPECT_EQ(messages_.boxes()[0].text,
                      "The conversion of the file " + path +
                          " was interrupted when the program that saved it stopped. The file "
                          "was restored with the content it was saved with.");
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
    }
}

// Nothing to put back: the copy is gone (the rewrite ended but its note stayed) or not whole, or
// the note can't be read. The note goes, and the document is not touched.
TEST_F(RewriteRecoveryTest, WithoutAWholeCopyOrAReadableNoteNothingIsTouched) {
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string copy = temporaryFolder_ + "\\eol2.tmp";
    LeaveNote(path, copy, kSaved.size());
    RecoverInterruptedRewrite(record_);
    EXPECT_FALSE(NoteLeft());

    const std::string shorter = Copy("a\n");
    LeaveNote(path, shorter, kSaved.size());
    RecoverInterruptedRewrite(record_);
    EXPECT_FALSE(NoteLeft());
    EXPECT_EQ(ReadWholeFile(shorter), "a\n");
    DeleteFileA(shorter.c_str());

    ASSERT_EQ(framework::WriteStrings(record_, {"something else"}), ERROR_SUCCESS);
    RecoverInterruptedRewrite(record_);
    EXPECT_FALSE(NoteLeft());

    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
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
    RecoverInterruptedRewrite(record_);
    EXPECT_EQ(ReadWholeFile(path), kSaved);
    EXPECT_EQ(daclOf(path), dacl);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), 0x26u);
    EXPECT_FALSE(FileExists(copy));
    EXPECT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program has the half-written document open: it is not written under that program,
// and the user is told where the saved content is.
TEST_F(RewriteRecoveryTest, ADocumentInUseIsNotRestoredUnderItsUser) {
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string copy = Copy(kSaved);
    LeaveNote(path, copy, kSaved.size());
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    RecoverInterruptedRewrite(record_);
    CloseHandle(other);
    EXPECT_FALSE(NoteLeft());
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "The conversion of the file " + path +
                  " was interrupted when the program that saved it stopped, and the file is in "
                  "use by another program. Its saved content is in " +
                  copy + ".");
    DeleteFileA(copy.c_str());
}

// While another rewrite runs, its note is its own: nothing is recovered.
TEST_F(RewriteRecoveryTest, TheNoteOfARunningRewriteIsLeftToIt) {
    const std::string path = documents_ / "running.txt";
    const std::string copy = Copy(kSaved);
    LeaveNote(path, copy, kSaved.size());
    const HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    framework::WorkerThread rewrite([&] {
        const HANDLE lock = CreateMutexA(nullptr, FALSE, eolwise::RewriteLockName(record_).c_str());
        WaitForSingleObject(lock, 30000);
        SetEvent(held);
        WaitForSingleObject(release, 10000);
        ReleaseMutex(lock);
        CloseHandle(lock);
    });
    WaitForSingleObject(held, 40000);
    RecoverInterruptedRewrite(record_);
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

// The next rewrite, of any document, first recovers a note it finds: none is written over.
TEST_F(RewriteRecoveryTest, TheNextRewriteRecoversANoteFirst) {
    const std::string lost = documents_ / "lost.txt";
    const std::string copy = Copy(kSaved);
    LeaveNote(lost, copy, kSaved.size());
    const std::string other = Document("other.txt", "c\nd\n");
    eolwise::RewriteFile(other.c_str(), LineEndingMode::Windows, record_);
    EXPECT_EQ(ReadWholeFile(lost), kSaved);
    EXPECT_EQ(ReadWholeFile(other), "c\r\nd\r\n");
    EXPECT_FALSE(FileExists(copy));
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find(lost), std::string::npos) << MessageTexts();
}

} // namespace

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
    ASSERT_TRUE(WriteWholeFile(wide, kSaved));
    std::vector<std::string> note;
    std::string copy;
    FaultPlan plan;
    plan.onEach = [&](FaultSite site, int) {
        if (site == FaultSite::Write && note.empty()) {
            framework::ReadStrings(record_, note);
            for (const std::string& text : note) {
                copy = text.rfind("copy=", 0) == 0 ? text.substr(5) : copy;
            }
        }
    };
    SetFileApisToOEM();
    {
        FaultScope faults(plan);
        RewriteFile(narrowed(CP_OEMCP).c_str(), LineEndingMode::Windows, record_);
    }
    SetFileApisToANSI();
    ASSERT_FALSE(copy.empty()) << MessageTexts();
    // As the host's death would have left them: the note, the copy, part of the conversion.
    ASSERT_EQ(framework::WriteStrings(record_, note), ERROR_SUCCESS);
    ASSERT_TRUE(WriteWholeFile(copy, kSaved));
    ASSERT_TRUE(WriteWholeFile(wide, "a\r\nb"));
    RecoverInterruptedRewrite(record_);
    EXPECT_EQ(ReadWholeFile(wide), kSaved);
    EXPECT_EQ(FilesIn(documents_.path()), std::vector<std::string>{narrowed(CP_ACP)});
    EXPECT_FALSE(FileExists(copy));
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find(narrowed(CP_ACP)), std::string::npos)
        << MessageTexts();
}

// The host dies while the copy is made: the document was not touched, and the copy, part made
// or given its whole size by Windows' copy before its bytes, goes without a word.
TEST_F(RewriteRecoveryTest, ACopyPartMadeWhenTheHostDiedGoes) {
    using namespace std::string_literals;
    for (const std::string& partial : {"a\n"s, "a\n\0\0"s}) {
        messages_.clear();
        const std::string path = Document("notes.txt", kSaved);
        std::vector<std::string> note;
        FaultPlan plan;
        plan.onEach = [&](FaultSite site, int) {
            if (site == FaultSite::Flush) {
                framework::ReadStrings(record_, note);
            }
        };
        {
            FaultScope faults(plan);
            RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
        }
        ASSERT_FALSE(note.empty()) << "no note while the copy is made";
        std::string copy;
        for (const std::string& text : note) {
            copy = text.rfind("copy=", 0) == 0 ? text.substr(5) : copy;
        }
        ASSERT_EQ(framework::WriteStrings(record_, note), ERROR_SUCCESS);
        ASSERT_TRUE(WriteWholeFile(copy, partial));
        Document("notes.txt", kSaved);
        RecoverInterruptedRewrite(record_);
        EXPECT_FALSE(FileExists(copy));
        EXPECT_FALSE(NoteLeft());
        EXPECT_EQ(ReadWholeFile(path), kSaved);
        EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    }
}
