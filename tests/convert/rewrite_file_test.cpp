#include "convert/line_ending_transforms.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_recovery.h"
#include "framework/fault_injection.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <algorithm>

namespace {

using eolwise::LineEndingMode;

using RewriteFileTest = RewriteFixture;

// A transform that changes nothing writes nothing: not the document, whose time stays, nor a
// journal, in one piece or in many.
TEST_F(RewriteFileTest, UnchangedFilesAreLeftAsSaved) {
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
        for (std::uint32_t pieceSize : {4u, eolwise::kPieceSize}) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(row.mode)) + ", " +
                         std::to_string(row.content.size()) + " bytes in pieces of " +
                         std::to_string(pieceSize));
            const std::string path = Document("same.txt", row.content);
            FaultPlan plan;
            {
                FaultScope faults(plan);
                Save(path.c_str(), eolwise::SaveTransform{row.mode}, place_, pieceSize);
            }
            EXPECT_EQ(ReadWholeFile(path), row.content);
            EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo())) << "written anew";
            EXPECT_EQ(std::count(plan.sites.begin(), plan.sites.end(), FaultSite::Flush), 0)
                << Spell(plan.sites);
            if (pieceSize != 4) {
                EXPECT_EQ(std::count(plan.sites.begin(), plan.sites.end(), FaultSite::Write), 0)
                    << "a journal for content of one piece: " << Spell(plan.sites);
            }
        }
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
        Save(path.c_str(), eolwise::SaveTransform{mode}, place_);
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
            Save(path.c_str(), eolwise::SaveTransform{mode}, place_, 1024);
            EXPECT_EQ(ReadWholeFile(path), file.content)
                << file.name << " changed in mode " << static_cast<int>(mode);
            EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()))
                << file.name << " written anew in mode " << static_cast<int>(mode);
        }
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// Names that Windows before 11, and Wine, take for devices, and a device path: each save is left
// alone at once, without a word and with nothing made anywhere.
TEST_F(RewriteFileTest, ADocumentThatIsNotAFileOnADiskIsLeftAlone) {
    const std::string paths[] = {documents_ / "nul.c", documents_ / "con.txt", documents_ / "aux.h",
                                 documents_ / "COM1 .txt", "\\\\.\\pipe\\eolwise-test"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        FaultPlan plan;
        const DWORD start = GetTickCount();
        {
            FaultScope faults(plan);
            Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
        }
        EXPECT_LT(GetTickCount() - start, 1000u);
        EXPECT_TRUE(plan.sites.empty()) << Spell(plan.sites);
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
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    }
    EXPECT_EQ(std::count(plan.sites.begin(), plan.sites.end(), FaultSite::Write), 0)
        << "wrote while the document could not be held for writing: " << Spell(plan.sites);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, "Access to the file " + path + " was denied.");
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// The journal is one file of the add-in's own naming in the journal folder, owned by the user
// and open to the user and SYSTEM only, that holds the content and its record; nothing goes to
// the temporary folder; the journal goes at the end.
TEST_F(RewriteFileTest, TheJournalIsAFileOfItsOwnInTheJournalFolder) {
    const std::string path = Document("named.txt", "a\nb");
    std::vector<std::string> during;
    std::vector<std::string> temporary;
    std::string dacl;
    long long size = -1;
    FaultPlan plan;
    plan.atFirstFlush = [&] {
        during = FilesIn(journalFolder_);
        temporary = FilesIn(temporaryFolder_);
        if (!during.empty()) {
            dacl = DaclOf(during[0]);
            size = SizeOf(during[0]);
        }
    };
    {
        FaultScope faults(plan);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    }
    ASSERT_EQ(during.size(), 1u) << "files in the journal folder while the save ran";
    EXPECT_TRUE(temporary.empty()) << temporary[0];
    const std::regex own(std::regex_replace(journalFolder_, std::regex("\\\\"), "\\\\") +
                         "\\\\eol[0-9A-F]{1,4}\\.journal");
    EXPECT_TRUE(std::regex_match(during[0], own)) << during[0];
    EXPECT_GT(size, 3) << "the journal's size: the content and its record";
    const std::string expected = PrivateDacl(documents_.path());
    EXPECT_EQ(expected.find(";WD)"), std::string::npos) << expected << " lets everyone in";
    EXPECT_EQ(dacl, expected);
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// Where the journal folder can't be made, the journal goes beside the document, named by a
// pointer on the disk before it is made.
TEST_F(RewriteFileTest, WithoutAJournalFolderTheJournalGoesBesideTheDocument) {
    WithoutJournalFolder();
    const std::string path = Document("notes.txt", "a\r\nb");
    long long besideSize = -1;
    std::vector<eolwise::JournalPointer> pointers;
    FaultPlan plan;
    plan.atFirstFlush = [&] {
        besideSize = SizeOf(path + ".tmp");
        pointers = eolwise::ReadPointers(place_);
    };
    {
        FaultScope faults(plan);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
    }
    EXPECT_GT(besideSize, 4) << path << ".tmp did not hold the journal";
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].journal, path + ".tmp");
    EXPECT_FALSE(FileExists(path + ".tmp"));
    EXPECT_EQ(ReadWholeFile(path), "a\nb");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// Without a journal folder, a document whose name with ".tmp" would pass MAX_PATH is refused
// before any journal is made; one a character shorter is converted.
TEST_F(RewriteFileTest, DocumentWithoutRoomForTheNameBesideItIsRefused) {
    WithoutJournalFolder();
    const std::string folder = documents_ / std::string(150, 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    for (const std::size_t length : {MAX_PATH - 5, MAX_PATH - 4}) {
        SCOPED_TRACE("a document path of " + std::to_string(length) + " characters");
        const std::string name = std::string(length - folder.size() - 5, 'n') + ".txt";
        const std::string path = Document(std::string(150, 'd') + "\\" + name, "a\r\nb");
        ASSERT_EQ(path.size(), length);
        messages_.clear();
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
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
    WithoutJournalFolder();
    const std::string path = Document("notes.txt", "a\r\nb");
    const std::string mine = UserFile(path + ".tmp", "the user's own");
    Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, "Failed to copy to temporary file " + mine + " - error " +
                                             std::to_string(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadWholeFile(mine), "the user's own");
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
}

// What makes every stop recoverable, in one piece and in pieces of two bytes, for a conversion
// that grows the file and one that shrinks it: nothing touches the document (its length, its
// time) before the journal's flush ends; the journal goes only after the document's own flush,
// with the document whole; and no save flushes more than these two.
TEST_F(RewriteFileTest, TheJournalIsOnTheDiskBeforeTheDocumentIsTouchedAndGoesAfterIt) {
    const struct {
        LineEndingMode mode;
        std::string saved;
        std::string converted;
    } rows[] = {
        {LineEndingMode::Windows, "a\nb\nc", "a\r\nb\r\nc"},
        {LineEndingMode::Unix, "a\r\nb\r\nc", "a\nb\nc"},
    };
    for (const auto& row : rows) {
        for (std::uint32_t pieceSize : {2u, eolwise::kPieceSize}) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(row.mode)) + ", pieces of " +
                         std::to_string(pieceSize));
            const std::string path = Document("order.txt", row.saved);
            int flushes = 0;
            bool touchedEarly = false;
            std::string atDelete = "(no delete)";
            int flushesAtDelete = -1;
            FaultPlan plan;
            plan.onEach = [&](FaultSite site, int) {
                if (flushes == 0 && (SizeOf(path) != static_cast<long long>(row.saved.size()) ||
                                     LastWriteTime(path) != AsNumber(LongAgo()))) {
                    touchedEarly = true;
                }
                if (site == FaultSite::Delete && flushesAtDelete < 0) {
                    atDelete = ReadWholeFile(path);
                    flushesAtDelete = flushes;
                }
                flushes += site == FaultSite::Flush ? 1 : 0;
            };
            {
                FaultScope faults(plan);
                Save(path.c_str(), eolwise::SaveTransform{row.mode}, place_, pieceSize);
            }
            EXPECT_FALSE(touchedEarly)
                << "the document changed before the journal's flush: " << Spell(plan.sites);
            EXPECT_EQ(flushesAtDelete, 2) << Spell(plan.sites);
            EXPECT_EQ(atDelete, row.converted) << "the document as the journal went";
            EXPECT_EQ(flushes, 2) << Spell(plan.sites);
            EXPECT_EQ(ReadWholeFile(path), row.converted);
        }
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// The journal folder refuses the first piece, one that the conversion leaves as it is: the save
// is not taken for one that changes nothing, and goes on beside the document.
TEST_F(RewriteFileTest, AJournalRefusedAtAnUnchangedPieceGoesBesideTheDocument) {
    const std::string path = Document("late.txt", "abcde\nf\n");
    FaultPlan plan;
    plan.failSite = FaultSite::Write;
    plan.failOccurrence = 1;
    {
        FaultScope faults(plan);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_, 4);
    }
    EXPECT_EQ(ReadWholeFile(path), "abcde\r\nf\r\n");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

TEST_F(RewriteFileTest, FullDiskOnWritePutsTheSavedContentBack) {
    const std::string path = Document("full.txt", "a\nb\n");
    FaultPlan plan;
    plan.failAt = DocumentWrite(CleanRun(path, LineEndingMode::Windows, place_));
    Document("full.txt", "a\nb\n");
    messages_.clear();
    std::string whileShown;
    messages_.onShow([&] { whileShown = ReadWholeFile(path); });
    {
        FaultScope faults(plan);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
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
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    }
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "There is not enough memory to convert the file " + path + ". It was left as saved.");
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
}

// Nothing can put the saved content back: the journal stays, the user is told where the saved
// content is, and the next start finds the document as recovery knows it.
TEST_F(RewriteFileTest, FailedPutBackKeepsTheJournalAndSaysWhere) {
    const std::string path = Document("lost.txt", "a\nb\n");
    FaultPlan plan;
    plan.failAt = DocumentWrite(CleanRun(path, LineEndingMode::Windows, place_));
    plan.failPutBack = true;
    Document("lost.txt", "a\nb\n");
    messages_.clear();
    {
        FaultScope faults(plan);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    }
    ASSERT_EQ(messages_.boxes().size(), 2u) << MessageTexts();
    const std::string keeper = NamedKeeper(messages_.boxes());
    EXPECT_EQ(messages_.boxes()[1].text, "The file " + path +
                                             " could not be restored. Its saved content is in " +
                                             keeper + ".");
    EXPECT_EQ(ReadWholeFile(keeper).substr(0, 4), "a\nb\n");
    EXPECT_EQ(FilesIn(journalFolder_), std::vector<std::string>{keeper});
    messages_.clear();
    Recover(place_);
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n") << MessageTexts();
    EXPECT_FALSE(FileExists(keeper));
}

// Every file operation of one save fails in turn, alone and with the put-back failing too, with
// the journal in its folder and beside the document. The content goes in pieces of four bytes, one
// of them ending with the CR of a CR LF, so that a read or write fails also in a middle piece.
// After each, the document holds the saved or the converted bytes, or a message names the file that
// holds the saved ones; the user is told of every outcome but the conversion; and nothing else is
// left, but a file whose own delete failed.
TEST_F(RewriteFileTest, EveryFailingOperationKeepsTheSavedContent) {
    const std::string saved = "one\ntwo\r\nthree\n";
    const std::string converted = "one\r\ntwo\r\nthree\r\n";
    const std::uint32_t pieceSize = 4;
    for (bool beside : {false, true}) {
        place_.folder = journalFolder_ + "\\";
        if (beside) {
            WithoutJournalFolder();
        }
        const std::vector<FaultSite> sites =
            CleanRun(Document("sweep.txt", saved), LineEndingMode::Windows, place_, pieceSize);
        const auto flushed = std::find(sites.begin(), sites.end(), FaultSite::Flush);
        ASSERT_EQ(std::count(flushed, sites.end(), FaultSite::Read), 4)
            << "pieces read after the journal's flush: " << Spell(sites);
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
                    Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_,
                         pieceSize);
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
                    EXPECT_EQ(ReadWholeFile(keeper).substr(0, saved.size()), saved)
                        << "in " << keeper;
                }
                if (content != converted) {
                    EXPECT_FALSE(messages_.boxes().empty()) << "a failure went unreported";
                }
                std::vector<std::string> left;
                for (const std::string& file : TemporaryFiles()) {
                    if (file != keeper) {
                        left.push_back(file);
                    }
                    DeleteFileA(file.c_str());
                }
                ForgetPointers();
                const std::size_t allowed = failing == FaultSite::Delete ? 1 : 0;
                EXPECT_LE(left.size(), allowed)
                    << "left behind: " << (left.empty() ? "" : left[0]) << "; " << MessageTexts()
                    << "; operations " << Spell(plan.sites);
            }
        }
    }
}

} // namespace
