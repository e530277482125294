// Saves through the stand-in host in a Git repository whose attributes decide some files' line
// endings: the registered EOLWISE.dll, a repository on disk, the GitAttributes setting in the
// registry as the module reads it at start.
#include "resource.h"

#include "git_rules_off.h"
#include "host_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const std::string kSaved = "one\r\ntwo\nthree\r\n";
const std::string kUnix = "one\ntwo\nthree\n";
const std::string kWindows = "one\r\ntwo\r\nthree\r\n";

class GitSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModule(EOLWISE_DLL); }
    static void TearDownTestSuite() { ForgetGitRulesSetting(); }

    void SetUp() override {
        folder_ = TestFolder("eolwise_git_");
        for (const char* sub : {"\\.git", "\\.git\\objects", "\\.git\\refs", "\\src"}) {
            CreateDirectoryA((folder_ + sub).c_str(), nullptr);
        }
        WriteAll(folder_ + "\\.git\\HEAD", "ref: refs/heads/main\n");
        WriteAll(folder_ + "\\.git\\config", "[core]\n\tautocrlf = false\n");
        WriteAll(folder_ + "\\.gitattributes",
                 "*.dsp text eol=crlf\n*.sh text eol=lf\n*.bmp binary\n");
    }

    void TearDown() override {
        for (const char* file :
             {"\\src\\app.dsp", "\\src\\run.sh", "\\src\\logo.bmp", "\\src\\notes.txt",
              "\\.gitattributes", "\\.git\\HEAD", "\\.git\\config"}) {
            DeleteFileA((folder_ + file).c_str());
        }
        for (const char* sub : {"\\src", "\\.git\\objects", "\\.git\\refs", "\\.git", ""}) {
            RemoveDirectoryA((folder_ + sub).c_str());
        }
    }

    Output Host(const std::string& arguments) {
        Output output = RunProgram("\"" + WindowsPath(DEVHOST) + "\" " + arguments, 60000);
        EXPECT_EQ(0u, output.exitCode) << output.Text();
        EXPECT_TRUE(output.Starting("message:").empty()) << "a save showed a message\n"
                                                         << output.Text();
        return output;
    }

    std::string folder_;
};

// With the setting on (as it ships, and as stored), the attributes decide over the dialog's
// mode; with it 0, every file takes the mode.
TEST_F(GitSave, TheAttributesDecideWhileTheSettingIsOn) {
    const struct {
        const char* file;
        const std::string& on;
    } files[] = {
        {"src\\app.dsp", kWindows},
        {"src\\run.sh", kUnix},
        {"src\\logo.bmp", kSaved},
        {"src\\notes.txt", kUnix},
    };
    const struct {
        const char* what;
        int setting; // -1: absent
    } runs[] = {{"absent", -1}, {"1", 1}, {"0", 0}};
    for (const auto& run : runs) {
        ForgetGitRulesSetting();
        if (run.setting == 0) {
            StoreGitRulesOff();
        }
        std::string arguments = "--set-editorconfig 1 --set-mode 1";
        for (const auto& file : files) {
            WriteAll(folder_ + "\\" + file.file, kSaved);
            arguments += " --save \"" + folder_ + "\\" + file.file + "\"";
        }
        const Output out = Host(arguments);
        for (const auto& file : files) {
            EXPECT_EQ(ReadAll(folder_ + "\\" + file.file), run.setting == 0 ? kUnix : file.on)
                << "GitAttributes " << run.what << ": " << file.file << "\n"
                << out.Text();
        }
    }
}

} // namespace
