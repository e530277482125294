#include "convert/rewrite_file.h"

#include "rewrite_fixture.h"

#include <cstdlib>

namespace {

using eolwise::LineEndingMode;

// A real read-only volume: EOLWISE_READ_ONLY_VOLUME names the root of a file system of this
// test's own, mounted read-only, that holds notes.txt.
class ReadOnlyVolumeTest : public RewriteFixture {
protected:
    void SetUp() override {
        RewriteFixture::SetUp();
        const char* volume = std::getenv("EOLWISE_READ_ONLY_VOLUME");
        if (volume == nullptr || *volume == '\0') {
            GTEST_SKIP() << "no read-only file system of its own";
        }
        volume_ = volume;
    }

    std::string volume_;
};

// A document on a read-only volume can't be held for writing: the failure is reported, nobody
// is told that the document is lost, and no journal of it is made.
TEST_F(ReadOnlyVolumeTest, ADocumentThatCantBeReplacedIsNotCalledLost) {
    const std::string document = volume_ + "\\notes.txt";
    const std::string saved = "one\ntwo\r\nthree\n";
    ASSERT_EQ(ReadWholeFile(document), saved);
    Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_EQ(ReadWholeFile(document), saved);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text.find("could not be restored"), std::string::npos)
        << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find(document), std::string::npos) << MessageTexts();
}

// A read-only journal folder can't take the journal: it goes beside the document, and the save
// converts without a word.
TEST_F(ReadOnlyVolumeTest, AReadOnlyJournalFolderSendsTheJournalBesideTheDocument) {
    place_.folder = volume_ + "\\";
    const std::string document = documents_ / "notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, "one\ntwo\r\nthree\n"));
    Save(document.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    EXPECT_EQ(ReadWholeFile(document), "one\r\ntwo\r\nthree\r\n");
    EXPECT_FALSE(FileExists(document + ".tmp"));
}

} // namespace
