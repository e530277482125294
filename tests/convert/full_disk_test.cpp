#include "convert/rewrite_file.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <algorithm>

#include <cstdlib>

namespace {

using eolwise::LineEndingMode;

// A real full disk: EOLWISE_FULL_DISK names the root of a 64 KiB file system of this test's own.
class FullDiskTest : public RewriteFixture {
protected:
    void SetUp() override {
        RewriteFixture::SetUp();
        const char* disk = std::getenv("EOLWISE_FULL_DISK");
        if (disk == nullptr || *disk == '\0') {
            GTEST_SKIP() << "no small file system of its own to fill";
        }
        disk_ = disk;
    }
    void TearDown() override {
        for (const std::string& file :
             disk_.empty() ? std::vector<std::string>() : FilesIn(disk_)) {
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
        RewriteFixture::TearDown();
    }

    // Takes all but about `free` bytes of the disk.
    void FillLeaving(std::size_t free) {
        ULARGE_INTEGER available;
        ASSERT_TRUE(GetDiskFreeSpaceExA((disk_ + "\\").c_str(), &available, nullptr, nullptr));
        ASSERT_GT(available.QuadPart, free);
        ASSERT_TRUE(
            WriteWholeFile(disk_ + "\\filler", std::string(available.QuadPart - free, 'f')));
    }

    std::string disk_;
};

// Lines of bare LF: the Windows form is half as large again, more than the disk holds once the
// document's own space is free.
std::string BareLines() {
    std::string text;
    while (text.size() < 24 * 1024) {
        text += "a\n";
    }
    return text;
}

// The growth is reserved before the first byte is written over: the full disk is found with the
// document untouched.
TEST_F(FullDiskTest, GrowthOnAFullDiskLeavesTheDocumentAsSaved) {
    const std::string saved = BareLines();
    FillLeaving(saved.size() + 8 * 1024);
    const std::string document = disk_ + "\\notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, saved));
    Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text,
              "The disk is full: the file " + document + " could not be written.");
    const std::string content = ReadWholeFile(document);
    EXPECT_TRUE(content == saved) << "the document holds " << content.size() << " bytes, not the "
                                  << saved.size() << " saved";
}

// Another writer takes every free block as the save begins to write the document: a conversion
// that shrinks it writes over its own blocks, frees none before it is done, and needs none.
TEST_F(FullDiskTest, AShrinkingSaveNeedsNoFreeBlock) {
    std::string saved;
    while (saved.size() < 24 * 1024) {
        saved += "a\r\n";
    }
    const std::string document = disk_ + "\\notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, saved));
    bool filled = false;
    FaultPlan plan;
    plan.onEach = [&](FaultSite site, int) {
        const bool flushed =
            std::count(plan.sites.begin(), plan.sites.end(), FaultSite::Flush) != 0;
        if (flushed && !filled && site == FaultSite::Write) {
            filled = true;
            FillLeaving(0);
        }
    };
    {
        FaultScope faults(plan);
        Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
    }
    EXPECT_TRUE(filled);
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    EXPECT_EQ(ReadWholeFile(document).size(), saved.size() * 2 / 3) << "not converted";
}

// A full journal folder can't take the journal: it goes beside the document, and the save
// converts without a word.
TEST_F(FullDiskTest, AFullJournalFolderSendsTheJournalBesideTheDocument) {
    FillLeaving(0);
    place_.folder = disk_ + "\\";
    const std::string document = documents_ / "notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, BareLines()));
    Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    const std::string content = ReadWholeFile(document);
    EXPECT_EQ(content.size(), BareLines().size() * 3 / 2) << "the document was not converted";
    EXPECT_EQ(FilesIn(disk_).size(), 1u) << "a file was left on the disk";
    EXPECT_FALSE(FileExists(document + ".tmp"));
}

// Neither the journal folder nor the document's own folder takes the journal: the document is
// left alone, and the message names the journal beside it.
TEST_F(FullDiskTest, NoRoomForTheJournalAnywhereLeavesTheDocumentAlone) {
    const std::string saved = BareLines();
    FillLeaving(saved.size() + 4 * 1024);
    const std::string document = disk_ + "\\notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, saved));
    place_.folder = disk_ + "\\";
    Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text, "Failed to copy to temporary file " + document +
                                             ".tmp - error " + std::to_string(ERROR_DISK_FULL));
    EXPECT_TRUE(ReadWholeFile(document) == saved) << "the document changed";
    EXPECT_EQ(FilesIn(disk_).size(), 2u) << "a temporary file was left on the disk";
}

} // namespace
