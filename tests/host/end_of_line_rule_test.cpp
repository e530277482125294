// The rules as they stand at each save: the lookup keeps the config files it read while their
// size and times stay, so an edit between two saves must still reach the second; and which rule
// wins where both a .editorconfig and Git speak.
#include "host/end_of_line_rule.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using eolwise::DecideEndOfLine;
using eolwise::LineEndingMode;

const char* Name(LineEndingMode mode) {
    switch (mode) {
    case LineEndingMode::Unix:
        return "Unix";
    case LineEndingMode::Windows:
        return "Windows";
    case LineEndingMode::Default:
        return "Default";
    }
    return "another";
}

class EndOfLineRuleTest : public ::testing::Test {
protected:
    // Writes the config file and gives it a last-write time seconds before now (both times,
    // so that a second write may give it the same ones again).
    void WriteConfig(const std::string& text, int secondsAgo) {
        const HANDLE file = CreateFileA(config_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << config_;
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER time = {{now.dwLowDateTime, now.dwHighDateTime}};
        time.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10000000ull;
        when_ = secondsAgo == kSameTime ? when_ : FILETIME{time.LowPart, time.HighPart};
        EXPECT_TRUE(SetFileTime(file, &when_, nullptr, &when_));
        CloseHandle(file);
    }

    LineEndingMode Decide() { return DecideEndOfLine(document_, LineEndingMode::Default).mode; }

    static constexpr int kSameTime = -1;
    ScratchFolder folder_{"eolwise_rule"};
    const std::string config_ = folder_ / ".editorconfig";
    const std::wstring document_ = [this] {
        const std::string path = folder_ / "notes.txt";
        return std::wstring(path.begin(), path.end());
    }();
    FILETIME when_ = {};
};

// Each step writes the config and looks up at once; "lf" and "cr" are the same size, so only
// the times tell an edit apart.
TEST_F(EndOfLineRuleTest, AnEditBetweenTwoLookupsReachesTheSecond) {
    const struct {
        const char* what;
        const char* endOfLine;
        int secondsAgo;
        LineEndingMode expected;
    } steps[] = {
        {"an old file", "lf", 3600, LineEndingMode::Unix},
        {"an edit of another size", "crlf", 3600, LineEndingMode::Windows},
        {"an edit of the same size, written now", "cr", 0, LineEndingMode::Default},
        {"a recent file", "lf", 1, LineEndingMode::Unix},
        {"then an edit with the same size and times", "cr", kSameTime, LineEndingMode::Default},
        {"an old file again", "lf", 7200, LineEndingMode::Unix},
        {"an edit of the same size, written a moment later", "cr", 7199, LineEndingMode::Default},
    };
    for (const auto& step : steps) {
        WriteConfig("root = true\n[*.txt]\nend_of_line = " + std::string(step.endOfLine) + "\n",
                    step.secondsAgo);
        const LineEndingMode got = Decide();
        EXPECT_EQ(got, step.expected)
            << step.what << ": got " << Name(got) << ", expected " << Name(step.expected);
    }
}

TEST_F(EndOfLineRuleTest, AConfigFileThatGoesAwayNoLongerCounts) {
    WriteConfig("root = true\n[*.txt]\nend_of_line = crlf\n", 3600);
    ASSERT_EQ(Decide(), LineEndingMode::Windows);
    ASSERT_TRUE(DeleteFileA(config_.c_str()));
    EXPECT_EQ(Decide(), LineEndingMode::Default) << "a deleted config file still decided";
    ASSERT_TRUE(CreateDirectoryA(config_.c_str(), nullptr));
    EXPECT_EQ(Decide(), LineEndingMode::Default) << "a folder of that name decided";
    RemoveDirectoryA(config_.c_str());
}

// A file's end_of_line first, then Git, then the dialog's mode; each rule only where its
// setting is on. Git's "leave it" leaves the file as saved, and text=auto (here core.autocrlf
// without an attribute) judges the saved content.
TEST(EndOfLineRuleOrder, EndOfLineFirstThenGitThenTheMode) {
    ScratchFolder folder("eolwise_rule_order");
    const std::string top = folder / "repo";
    for (const char* sub : {"", "\\.git", "\\.git\\objects", "\\.git\\refs"}) {
        CreateDirectoryA((top + sub).c_str(), nullptr);
    }
    ASSERT_TRUE(WriteWholeFile(top + "\\.git\\HEAD", "ref: refs/heads/main\n"));
    ASSERT_TRUE(WriteWholeFile(top + "\\.git\\config", "[core]\n\tautocrlf = true\n"));
    ASSERT_TRUE(WriteWholeFile(top + "\\.gitattributes",
                               "*.dsp text eol=crlf\n*.sh text eol=lf\n*.bmp binary\n"));
    ASSERT_TRUE(
        WriteWholeFile(folder / ".editorconfig", "root = true\n[a.sh]\nend_of_line = crlf\n"));
    const struct {
        const char* file;
        const char* content;
        LineEndingMode both;    // both rules followed
        LineEndingMode noGit;   // Git's off
        LineEndingMode onlyGit; // .editorconfig's off
    } rows[] = {
        {"a.sh", "x\n", LineEndingMode::Windows, LineEndingMode::Windows, LineEndingMode::Unix},
        {"b.sh", "x\r\n", LineEndingMode::Unix, LineEndingMode::Default, LineEndingMode::Unix},
        {"p.dsp", "x\n", LineEndingMode::Windows, LineEndingMode::Default, LineEndingMode::Windows},
        {"i.bmp", "x\n", LineEndingMode::Default, LineEndingMode::Default, LineEndingMode::Default},
        {"t.txt", "text\n", LineEndingMode::Windows, LineEndingMode::Default,
         LineEndingMode::Windows},
        {"lone.txt", "a\rb\n", LineEndingMode::Default, LineEndingMode::Default,
         LineEndingMode::Default},
    };
    // The dialog says Default: any other mode below is a rule's.
    for (const auto& row : rows) {
        const std::string path = top + "\\" + row.file;
        ASSERT_TRUE(WriteWholeFile(path, row.content));
        const std::wstring wide(path.begin(), path.end());
        const struct {
            const char* what;
            eolwise::RulesFollowed followed;
            LineEndingMode expected;
        } runs[] = {
            {"both", {true, true}, row.both},
            {"Git off", {true, false}, row.noGit},
            {".editorconfig off", {false, true}, row.onlyGit},
        };
        for (const auto& run : runs) {
            const LineEndingMode got =
                DecideEndOfLine(wide, LineEndingMode::Default, run.followed).mode;
            EXPECT_EQ(got, run.expected) << row.file << ", " << run.what << ": got " << Name(got)
                                         << ", expected " << Name(run.expected);
        }
    }
    const std::string outside = folder / "outside.sh";
    ASSERT_TRUE(WriteWholeFile(outside, "x\n"));
    EXPECT_EQ(DecideEndOfLine(std::wstring(outside.begin(), outside.end()), LineEndingMode::Unix,
                              eolwise::RulesFollowed{true, true})
                  .source,
              eolwise::RuleSource::Dialog)
        << "a file in no repository";
}

} // namespace
