// The rules as they stand at each save: the lookup keeps the config files it read while their
// size and times stay, so an edit between two saves must still reach the second.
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

} // namespace
