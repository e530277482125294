#include "convert/rewrite_file.h"

#include "rewrite_fixture.h"

#include <cstdlib>

namespace {

using eolwise::LineEndingMode;
using eolwise::RewriteFile;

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

// Under Wine the volume takes the delete and keeps the file, then refuses the recreation and the
// copy back. The document was never touched: the failure is reported, nobody is told that the
// document is lost, and no copy of it is kept.
TEST_F(ReadOnlyVolumeTest, ADocumentThatCantBeReplacedIsNotCalledLost) {
    const std::string document = volume_ + "\\notes.txt";
    const std::string saved = "one\ntwo\r\nthree\n";
    ASSERT_EQ(ReadWholeFile(document), saved);
    RewriteFile(document.c_str(), LineEndingMode::Windows, record_);
    EXPECT_EQ(ReadWholeFile(document), saved);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(messages_.boxes()[0].text.find("could not be restored"), std::string::npos)
        << MessageTexts();
    EXPECT_NE(messages_.boxes()[0].text.find(document), std::string::npos) << MessageTexts();
}

} // namespace
