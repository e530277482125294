// Git's text=auto judgement fed in pieces, as a file is read: a CR LF split between two pieces,
// and a ^Z that ends one piece but not the content, must judge as the whole does. (The rule
// itself is checked against Git's checkin and checkout in the differential test.)
#include "git/text_content.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using eolwise::git::TextJudge;

bool Whole(const std::string& content) {
    TextJudge judge;
    judge.Feed(content.data(), content.size());
    return judge.IsText();
}

bool ByteByByte(const std::string& content) {
    TextJudge judge;
    for (const char c : content) {
        judge.Feed(&c, 1);
    }
    return judge.IsText();
}

TEST(TextContent, PiecesJudgeAsTheWholeDoes) {
    const struct {
        const char* what;
        std::string content;
        bool text;
    } rows[] = {
        {"CR LF", "a\r\nb\r\n", true},
        {"a CR at the end", "a\r\nb\r", false},
        {"a lone CR", "a\rb\n", false},
        {"a ^Z at the end", "a\nb\n\x1a", true},
        {"a ^Z before the end", "a\n\x1a\n", false},
        {"a ^Z, then CR LF", std::string(200, 'a') + "\x1a\r\n", true},
        {"a NUL", std::string("a\n\0b\n", 5), false},
        {"one control byte to 128 printable", std::string(128, 'a') + "\x01\n", true},
        {"two", std::string(128, 'a') + "\x01\x02\n", false},
        {"empty", "", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Whole(row.content), row.text) << row.what << ", whole";
        EXPECT_EQ(ByteByByte(row.content), row.text) << row.what << ", byte by byte";
    }
}

} // namespace
