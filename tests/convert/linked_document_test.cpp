// Documents that only Unix commands make here, made by unix_links.sh, which checks after this
// program what the rewrites must leave as it was: the links, and a 0600 document's mode.
#include "convert/rewrite_file.h"

#include "rewrite_fixture.h"

#include <cstdlib>

namespace {

using eolwise::LineEndingMode;

class LinkedDocumentTest : public RewriteFixture {
protected:
    void SetUp() override {
        RewriteFixture::SetUp();
        const char* folder = std::getenv("EOLWISE_LINKS");
        if (folder == nullptr || *folder == '\0') {
            GTEST_SKIP() << "no folder of links made by unix_links.sh";
        }
        folder_ = folder;
    }

    std::string folder_;
};

// Through a link to the document, and through a link to its folder (as a junction is), with
// the journal in its folder and beside the link: the target is converted, the link stays.
TEST_F(LinkedDocumentTest, ADocumentReachedThroughALinkHasItsTargetConverted) {
    const std::string target = folder_ + "\\shared\\common.h";
    for (const char* link : {"o2\\common.h", "junction\\common.h"}) {
        for (bool beside : {false, true}) {
            SCOPED_TRACE(std::string(link) + (beside ? ", journal beside" : ""));
            messages_.clear();
            if (beside) {
                WithoutJournalFolder();
            } else {
                place_.folder = journalFolder_ + "\\";
            }
            ASSERT_TRUE(WriteWholeFile(target, "a\r\nb\r\n"));
            const std::string path = folder_ + "\\" + link;
            Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
            EXPECT_EQ(ReadWholeFile(target), "a\nb\n");
            EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
            EXPECT_FALSE(FileExists(path + ".tmp"));
            EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        }
    }
}

// The script checks its mode afterwards.
TEST_F(LinkedDocumentTest, APrivateDocumentIsConverted) {
    const std::string path = folder_ + "\\private.txt";
    Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

} // namespace
