#include "convert/line_ending_transforms.h"
#include "convert/rewrite_file.h"
#include "framework/fault_injection.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <algorithm>

namespace {

using eolwise::LineEndingMode;
using eolwise::RewriteFile;

using RewriteFileTest = RewriteFixture;

TEST_F(RewriteFileTest, EmptyAndUnchangedFilesAreStillWrittenAnew) {
    const struct {
        LineEndingMode mode;
        std::string content;
    } rows[] = {
        {LineEndingMode::Unix, ""},
        {LineEndingMode::Windows, ""},
        {LineEndingMode::Unix, "no carriage return\nhere\n"},
        {LineEndingMode::Windows, "already\r\nwindows\r\n"},
    };
    for (const auto& row : rows) {
        const std::string path = Document("same.txt", row.content);
        RewriteFile(path.c_str(), row.mode, record_);
        EXPECT_EQ(ReadWholeFile(path), row.content) << "mode " << static_cast<int>(row.mode);
        EXPECT_NE(LastWriteTime(path), AsNumber(LongAgo()))
            << "mode " << static_cast<int>(row.mode) << ", " << row.content.size()
            << " bytes: not written anew";
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// Large files go through in pieces of 1 MiB; a CR LF pair that straddles a piece's end must come
// out as one pair. CR LF sits across every 64 KiB boundary, CR CR LF across every other one and
// across each piece's end.
TEST_F(RewriteFileTest, LargeFileComesOutAsAWholeConversionWould) {
    std::string content(3 * 1024 * 1024 + 77, 'x');
    unsigned seed = 12345;
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = (seed >> 16) % 16;
        c = pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('a' + pick);
    }
    for (std::size_t at = 65536; at + 1 < content.size(); at += 65536) {
        content[at - 1] = '\r';
        content[at] = '\n';
        if ((at / 65536) % 2 == 0) {
            content[at - 2] = '\r';
        }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const auto n = static_cast<std::uint32_t>(content.size());
    for (LineEndingMode mode : {LineEndingMode::Unix, LineEndingMode::Windows}) {
        std::string expected(2 * content.size(), '\0');
        auto* out = reinterpret_cast<unsigned char*>(&expected[0]);
        expected.resize(mode == LineEndingMode::Unix ? eolwise::ConvertToUnix(bytes, n, out)
                                                     : eolwise::ConvertToWindows(bytes, n, out));
        const std::string path = Document("large.txt", content);
        RewriteFile(path.c_str(), mode, record_);
        const std::string got = ReadWholeFile(path);
        const auto mismatch =
            std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        EXPECT_TRUE(got == expected)
            << "mode " << static_cast<int>(mode) << ": " << got.size() << " bytes, expected "
            << expected.size() << ", first difference at " << (mismatch.first - got.begin());
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// A 2x2 24-bit bitmap whose header holds NULs and whose pixels hold CR and LF bytes.
std::string SmallBitmap() {
    const unsigned char bytes[] = {
        'B',  'M',  70,   0,    0, 0, 0,    0,    0,    0,    54,   0,    0,    0,
        40,   0,    0,    0,    2, 0, 0,    0,    2,    0,    0,    0,    1,    0,
        24,   0,    0,    0,    0, 0, 16,   0,    0,    0,    0x13, 0x0B, 0,    0,
        0x13, 0x0B, 0,    0,    0, 0, 0,    0,    0,    0,    0,    0,    0x0A, 0x0D,
        0x0A, 0xFF, 0x0A, 0x0A, 0, 0, 0x0D, 0x0A, 0x0D, 0x0D, 0x0A, 0x41, 0,    0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// "a CR LF b LF" as UTF-16 with its byte-order mark.
std::string Utf16Text() {
    const unsigned char bytes[] = {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0, 0x0A, 0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(RewriteFileTest, ContentWithANulByteIsLeftAsSaved) {
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"image.bmp", SmallBitmap()},
        {"wide.txt", Utf16Text()},
        // In the last of five pieces.
        {"late-nul.txt", std::string(4096, '\n') + std::string(1, '\0')},
    };
    for (const auto& file : files) {
        for (LineEndingMode mode : {LineEndingMode::Unix, LineEndingMode::Windows}) {
            const std::string path = Document(file.name, file.content);
            RewriteFile(path.c_str(), mode, record_, 1024);
            EXPECT_EQ(ReadWholeFile(path), file.content)
                << file.name << " changed in mode " << static_cast<int>(mode);
            EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()))
                << file.name << " written anew in mode " << static_cast<int>(mode);
        }
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// A read-only document can't be held for writing: the file error is reported, the document keeps
// its content and its attribute, and nothing is written, not even a note or a copy.
TEST_F(RewriteFileTest, ReadOnlyDocumentIsReportedAndKept) {
    const std::string path = Document("locked.txt", "a\nb\n");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    FaultPlan plan;
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    }
    EXPECT_EQ(std::count(plan.sites.begin(), plan.sites.end(), FaultSite::Write), 0)
        << "wrote while the document could not be held for writing: " << Spell(plan.sites);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, "Access to the file " + path + " was denied.");
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// The copy and the note are files of the add-in's own naming in the temporary folder, open to
// the user and SYSTEM only, and both go at the end.
TEST_F(RewriteFileTest, TheCopyAndTheNoteAreFilesOfItsOwnInTheTemporaryFolder) {
    const std::string path = Document("named.txt", "a\nb");
    std::vector<std::string> during;
    std::vector<std::string> dacls;
    long long copySize = -1;
    FaultPlan plan;
    plan.atFirstFlush = [&] {
        during = FilesIn(temporaryFolder_, "*.note");
        for (const std::string& file : FilesIn(temporaryFolder_, "*.tmp")) {
            during.push_back(file);
            copySize = SizeOf(file);
        }
        for (const std::string& file : during) {
            dacls.push_back(DaclOf(file));
        }
    };
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    }
    ASSERT_EQ(during.size(), 2u) << "files in the temporary folder while the rewrite ran";
    const std::regex own(std::regex_replace(temporaryFolder_, std::regex("\\\\"), "\\\\") +
                         "\\\\eol[0-9A-F]{1,4}\\.(note|tmp)");
    for (const std::string& file : during) {
        EXPECT_TRUE(std::regex_match(file, own)) << file;
    }
    EXPECT_EQ(copySize, 3) << "the copy's size";
    const std::string dacl = PrivateDacl(documents_.path());
    EXPECT_EQ(dacl.find(";WD)"), std::string::npos) << dacl << " lets everyone in";
    for (const std::string& each : dacls) {
        EXPECT_EQ(each, dacl);
    }
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
}

TEST_F(RewriteFileTest, WithoutATemporaryFolderTheCopyGoesBesideTheDocument) {
    WithoutTemporaryFolder();
    const std::string path = Document("notes.txt", "a\r\nb");
    bool besideDuring = false;
    FaultPlan plan;
    plan.atFirstFlush = [&] { besideDuring = SizeOf(path + ".tmp") == 4; };
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Unix, record_);
    }
    EXPECT_TRUE(besideDuring) << path << ".tmp did not hold the copy";
    EXPECT_FALSE(FileExists(path + ".tmp"));
    EXPECT_EQ(ReadWholeFile(path), "a\nb");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// The system's temporary name takes 14 characters beyond its folder (backslash included): a
// folder that leaves fewer is not handed to it, and the copy goes beside the document.
TEST_F(RewriteFileTest, TemporaryFolderWithoutRoomForANameIsNotUsed) {
    for (const std::size_t length : {MAX_PATH - 14, MAX_PATH - 13}) {
        SCOPED_TRACE("a temporary folder of " + std::to_string(length) + " characters");
        const std::string base = documents_ / "";
        const std::string folder = base + std::string(length - 1 - base.size(), 't');
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
        UseTemporaryFolder(folder);
        char reported[MAX_PATH] = {};
        ASSERT_EQ(GetTempPathA(MAX_PATH, reported), length) << reported;
        const std::string path = Document("notes.txt", "a\r\nb");
        std::vector<std::string> inFolder;
        bool beside = false;
        FaultPlan plan;
        plan.atFirstFlush = [&] {
            inFolder = FilesIn(folder, "*.tmp");
            beside = FileExists(path + ".tmp");
        };
        {
            FaultScope faults(plan);
            RewriteFile(path.c_str(), LineEndingMode::Unix, record_);
        }
        const bool fits = length + 14 <= MAX_PATH;
        EXPECT_EQ(inFolder.size(), fits ? 1u : 0u) << "copies in the temporary folder";
        EXPECT_EQ(beside, !fits) << "a copy beside the document";
        EXPECT_EQ(ReadWholeFile(path), "a\nb");
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        EXPECT_TRUE(FilesIn(folder).empty()) << "a copy was left in the temporary folder";
        RemoveDirectoryA(folder.c_str());
    }
}

// Without a temporary folder, a document whose name with ".tmp" would pass MAX_PATH is refused
// before any copy is made; one a character shorter is converted.
TEST_F(RewriteFileTest, DocumentWithoutRoomForTheNameBesideItIsRefused) {
    WithoutTemporaryFolder();
    const std::string folder = documents_ / std::string(150, 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    for (const std::size_t length : {MAX_PATH - 5, MAX_PATH - 4}) {
        SCOPED_TRACE("a document path of " + std::to_string(length) + " characters");
        const std::string name = std::string(length - folder.size() - 5, 'n') + ".txt";
        const std::string path = Document(std::string(150, 'd') + "\\" + name, "a\r\nb");
        ASSERT_EQ(path.size(), length);
        messages_.clear();
        RewriteFile(path.c_str(), LineEndingMode::Unix, record_);
        if (length + sizeof(".tmp") <= MAX_PATH) {
            EXPECT_EQ(ReadWholeFile(path), "a\nb");
            EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        } else {
            EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
            EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
            ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
            EXPECT_EQ(messages_.boxes()[0].text,
                      "The file " + path +
                          " was not converted: the temporary folder can't be used, and the path "
                          "is too long for a temporary copy beside it.");
        }
        EXPECT_EQ(FilesIn(folder).size(), 1u) << "files beside the document";
        DeleteFileA(path.c_str());
    }
}

TEST_F(RewriteFileTest, UsersOwnTmpFileBesideTheDocumentIsNeverReplaced) {
    WithoutTemporaryFolder();
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string mine = UserFile(path + ".tmp", "the user's own");
    RewriteFile(path.c_str(), LineEndingMode::Unix, record_);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, "Failed to copy to temporary file " + mine + " - error " +
                                             std::to_string(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadWholeFile(mine), "the user's own");
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
}

// The order that makes every stop recoverable, in pieces of two bytes here: the document held
// first; the note made before the copy, and naming the copy once it is made; the copy whole and
// flushed; the note flushed; only then the document emptied and written through the same
// handle, and flushed before the copy and the note go.
TEST_F(RewriteFileTest, TheCopyAndTheNoteAreOnTheDiskBeforeTheDocumentIsTouched) {
    const std::string path = Document("order.txt", "a\nb");
    FaultPlan plan;
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_, 2);
    }
    EXPECT_EQ(Spell(plan.sites),
              "lock, allocate, hold, open, "                     // the document, held
              "open, apply security, seek, write, "              // the note
              "open, apply security, seek, write, "              // the copy, then the note
              "seek, read, write, read, write, flush, "          // the copy filled, flushed
              "seek, write, flush, "                             // the note: rewriting
              "seek, truncate, seek, read, write, read, write, " // the document emptied, written
              "flush, seek, write, "                             // it is durable; the note: done
              "close, delete, close, delete, "                   // the copy, then the note
              "close");                                          // the document
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
}

TEST_F(RewriteFileTest, FullDiskOnWritePutsTheSavedContentBack) {
    const std::string path = Document("full.txt", "a\nb\n");
    FaultPlan plan;
    plan.failAt = DocumentWrite(CleanRun(path, LineEndingMode::Windows, record_));
    Document("full.txt", "a\nb\n");
    messages_.clear();
    std::string whileShown;
    messages_.onShow([&] { whileShown = ReadWholeFile(path); });
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    }
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "The disk is full: the file " + path + " could not be written.");
    EXPECT_EQ(whileShown, "a\nb\n") << "the report waited with the document not yet restored";
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
}

TEST_F(RewriteFileTest, FailedAllocationLeavesTheDocumentAsSaved) {
    const std::string path = Document("memory.txt", "a\nb\n");
    FaultPlan plan;
    plan.failSite = FaultSite::Allocate;
    plan.failOccurrence = 1;
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    }
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "There is not enough memory to convert the file " + path + ". It was left as saved.");
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
}

// Nothing can put the saved content back: the copy stays, the user is told where, and the note
// stays too, so that the next start or save puts it back.
TEST_F(RewriteFileTest, FailedPutBackKeepsTheCopyAndTheNoteAndSaysWhere) {
    const std::string path = Document("lost.txt", "a\nb\n");
    FaultPlan plan;
    plan.failAt = DocumentWrite(CleanRun(path, LineEndingMode::Windows, record_));
    plan.failPutBack = true;
    Document("lost.txt", "a\nb\n");
    messages_.clear();
    {
        FaultScope faults(plan);
        RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    }
    ASSERT_EQ(messages_.boxes().size(), 2u) << MessageTexts();
    const std::string keeper = NamedKeeper(messages_.boxes());
    EXPECT_EQ(messages_.boxes()[1].text, "The file " + path +
                                             " could not be restored. Its saved content is in " +
                                             keeper + ".");
    EXPECT_EQ(ReadWholeFile(keeper), "a\nb\n");
    EXPECT_EQ(FilesIn(temporaryFolder_, "*.note").size(), 1u) << "the note";
    messages_.clear();
    RewriteFile(path.c_str(), LineEndingMode::Windows, record_);
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\n") << MessageTexts();
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find("was restored with the content it was saved with"),
              std::string::npos)
        << MessageTexts();
    EXPECT_FALSE(FileExists(keeper));
}

// Every file operation of one rewrite fails in turn, alone and with the put-back failing too,
// with the copy and its note in the temporary folder and with the copy beside the document and
// the note in the registry. The content goes in pieces of four bytes, one of them ending with
// the CR of a CR LF, so that a read or write fails also in a middle piece. After each, the
// document holds the saved or the converted bytes, or a message names the file that holds the
// saved ones; the user is told of every outcome but the conversion; and nothing else is left,
// but a file whose own delete failed.
TEST_F(RewriteFileTest, EveryFailingOperationKeepsTheSavedContent) {
    const std::string saved = "one\ntwo\r\nthree\n";
    const std::string converted = "one\r\ntwo\r\nthree\r\n";
    const std::uint32_t pieceSize = 4;
    for (bool beside : {false, true}) {
        UseTemporaryFolder(temporaryFolder_);
        if (beside) {
            WithoutTemporaryFolder();
        }
        const std::vector<FaultSite> sites =
            CleanRun(Document("sweep.txt", saved), LineEndingMode::Windows, record_, pieceSize);
        const auto truncated = std::find(sites.begin(), sites.end(), FaultSite::Truncate);
        ASSERT_EQ(std::count(truncated, sites.end(), FaultSite::Read), 4)
            << "pieces read after the document was emptied: " << Spell(sites);
        for (bool failPutBack : {false, true}) {
            for (int n = 1; n <= static_cast<int>(sites.size()); ++n) {
                const FaultSite failing = sites[n - 1];
                SCOPED_TRACE(std::string(beside ? "beside" : "temporary folder") + ", failing " +
                             Name(failing) + " #" + std::to_string(n) +
                             (failPutBack ? " and the put-back" : ""));
                messages_.clear();
                const std::string path = Document("sweep.txt", saved);
                FaultPlan plan;
                plan.failAt = n;
                plan.failPutBack = failPutBack;
                {
                    FaultScope faults(plan);
                    RewriteFile(path.c_str(), LineEndingMode::Windows, record_, pieceSize);
                }
                const std::string content = ReadWholeFile(path);
                const std::string keeper = NamedKeeper(messages_.boxes());
                if (content != saved && content != converted) {
                    EXPECT_FALSE(keeper.empty()) << "the document holds [" << content
                                                 << "] and no message says where the saved "
                                                    "content is: "
                                                 << MessageTexts();
                }
                if (!keeper.empty()) {
                    EXPECT_EQ(ReadWholeFile(keeper), saved) << "in " << keeper;
                    framework::RemoveValue(record_);
                }
                if (content != converted) {
                    EXPECT_FALSE(messages_.boxes().empty()) << "a failure went unreported";
                }
                std::vector<std::string> left;
                for (const std::string& file : TemporaryFiles()) {
                    if (file != keeper &&
                        (keeper.empty() || file.find(".note") == std::string::npos)) {
                        left.push_back(file);
                    }
                    DeleteFileA(file.c_str());
                }
                const std::size_t allowed = failing == FaultSite::Delete ? 1 : 0;
                EXPECT_LE(left.size(), allowed)
                    << "left behind: " << (left.empty() ? "" : left[0]) << "; " << MessageTexts()
                    << "; operations " << Spell(plan.sites);
                if (failing == FaultSite::Delete) {
                    framework::RemoveValue(record_);
                }
            }
        }
    }
}

} // namespace
