// Saves through the stand-in host in a project whose .editorconfig files decide some files'
// line endings: the registered EOLWISE.dll, a tree of config files on disk, the setting in the
// registry as the module reads it at start.
#include "resource.h"

#include "git_rules_off.h"
#include "host_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>

namespace {

// The input holds a CR LF, a bare LF and a CR CR LF. The three constants differ from one another,
// so a file's content alone tells which ending was applied to it or that it was left as saved.
const std::string kSaved = "one\r\ntwo\nthree\r\r\n";
const std::string kUnix = "one\ntwo\nthree\r\n";
const std::string kWindows = "one\r\ntwo\r\nthree\r\r\n";

// What a file's rules make of a save.
enum class Rule { Unix, Windows, AsSaved, DialogMode };

// The folder is relative to the test's own folder, and the text is written there as .editorconfig.
struct ConfigFile {
    const char* folder;
    const char* text;
};

// A file above the root that must not count, the root, and a nearer file that overrides it.
const ConfigFile kConfigs[] = {
    {"outer", "[*]\nend_of_line = crlf\n"},
    {"outer\\project", "root = true\n"
                       "[*.c]\nend_of_line = lf\n"
                       "[*.dsp]\nend_of_line = crlf\n"
                       "[*.txt]\nend_of_line = crlf\n"
                       "[*.{txt,md}]\nend_of_line = lf\n"
                       "[*.ini]\nend_of_line = native\n"},
    {"outer\\project\\sub", "[*.txt]\r\nend_of_line = CRLF\r\n"
                            "[keep.c]\r\nend_of_line = unset\r\n"
                            "[mac.c]\r\nend_of_line = cr\r\n"},
};

// The rule is the outcome with the setting turned on; with it off, the dialog's mode decides for
// each of these files. The last field only explains a failure. An ending of cr leaves the file as
// saved, whereas an unset or unrecognized value hands the choice back to the mode.
const struct {
    const char* file;
    Rule rule;
    const char* why;
} kFiles[] = {
    {"outer\\project\\main.c", Rule::Unix, "lf"},
    {"outer\\project\\app.dsp", Rule::Windows, "crlf"},
    {"outer\\project\\notes.txt", Rule::Unix, "the later section's lf"},
    {"outer\\project\\readme.rst", Rule::DialogMode, "no key: the file above the root is not read"},
    {"outer\\project\\setup.ini", Rule::DialogMode, "another value"},
    {"outer\\project\\sub\\notes.txt", Rule::Windows, "the nearer file's CRLF"},
    {"outer\\project\\sub\\keep.c", Rule::DialogMode, "unset"},
    {"outer\\project\\sub\\mac.c", Rule::AsSaved, "cr"},
};

// Only DialogMode leaves the switch and looks at the mode: 1 gives Unix endings, 2 Windows endings
// and anything else the saved text. For example, setup.ini under mode 2 is expected as kWindows,
// while mac.c is expected as kSaved under every mode.
const std::string& Expected(Rule rule, int mode) {
    switch (rule) {
    case Rule::Unix:
        return kUnix;
    case Rule::Windows:
        return kWindows;
    case Rule::AsSaved:
        return kSaved;
    case Rule::DialogMode:
        break;
    }
    return mode == 1 ? kUnix : mode == 2 ? kWindows : kSaved;
}

class EditorConfigSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterModule(EOLWISE_DLL);
        StoreGitRulesOff();
    }
    static void TearDownTestSuite() { ForgetGitRulesSetting(); }

    void SetUp() override {
        folder_ = TestFolder("eolwise_ec_");
        // Parents come first, because CreateDirectoryA makes only the last folder of a path.
        for (const char* sub : {"\\outer", "\\outer\\project", "\\outer\\project\\sub"}) {
            CreateDirectoryA((folder_ + sub).c_str(), nullptr);
        }
        for (const ConfigFile& config : kConfigs) {
            WriteAll(Path(config.folder) + "\\.editorconfig", config.text);
        }
    }

    void TearDown() override {
        for (const auto& file : kFiles) {
            DeleteFileA(Path(file.file).c_str());
        }
        // Only the check box test makes this file. In the other test the deletion fails, and the
        // result is ignored.
        DeleteFileA(Path("outer\\project\\other.c").c_str());
        for (const ConfigFile& config : kConfigs) {
            DeleteFileA((Path(config.folder) + "\\.editorconfig").c_str());
        }
        // Deepest first, since a folder must be empty to be removed. The empty string stands for
        // the test's own folder, which goes last.
        for (const char* sub : {"\\outer\\project\\sub", "\\outer\\project", "\\outer", ""}) {
            RemoveDirectoryA((folder_ + sub).c_str());
        }
    }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    // A run must end with exit code 0, let the module go and show no message. These are EXPECTs,
    // so the output is returned even then and the caller can still compare the files.
    Output Host(const std::string& arguments) {
        Output output = RunProgram("\"" + WindowsPath(DEVHOST) + "\" " + arguments, 60000);
        EXPECT_EQ(0u, output.exitCode) << output.Text();
        EXPECT_TRUE(output.Has("unload: DllCanUnloadNow -> S_OK")) << output.Text();
        EXPECT_TRUE(output.Starting("message:").empty()) << "a save showed a message\n"
                                                         << output.Text();
        return output;
    }

    std::string folder_;
};

TEST_F(EditorConfigSave, TheRulesDecideWhereTheyGiveAnEndingAndTheModeElsewhere) {
    // Mode 0 with the setting on shows that the rules convert even when the mode would change
    // nothing. The last two runs turn the setting off, once with a converting mode and once with
    // neither in effect.
    const struct {
        int setting;
        int mode;
    } runs[] = {{1, 0}, {1, 1}, {1, 2}, {0, 1}, {0, 0}};
    for (const auto& run : runs) {
        const std::string label =
            "EditorConfig " + std::to_string(run.setting) + ", mode " + std::to_string(run.mode);
        std::string arguments = "--set-editorconfig " + std::to_string(run.setting) +
                                " --set-mode " + std::to_string(run.mode);
        for (const auto& file : kFiles) {
            // The files are written anew for every run, because the run before has converted them.
            // All of them are then saved by a single host process, so rules found for one folder
            // must not leak into the next file's answer.
            WriteAll(Path(file.file), kSaved);
            arguments += " --save \"" + Path(file.file) + "\"";
        }
        const Output out = Host(arguments);
        for (const auto& file : kFiles) {
            // With the setting off, the file's own rule is replaced by the mode for every entry,
            // including mac.c.
            const Rule rule = run.setting != 0 ? file.rule : Rule::DialogMode;
            EXPECT_EQ(ReadAll(Path(file.file)), Expected(rule, run.mode))
                << label << ": " << file.file << " (" << file.why << ")\n"
                << out.Text();
        }
        // Only Default with the rules off spares the host every question.
        const std::size_t asked = out.Starting("call: FullName").size();
        // One question per saved file, so the count equals the size of the table. A higher number
        // would mean that the name was asked for twice in a save.
        EXPECT_EQ(asked, run.setting == 0 && run.mode == 0 ? 0u : std::size(kFiles))
            << label << "\n"
            << out.Text();
    }
}

// The box opens from the stored setting, a click changes it for the next save at once, and the
// command stores it; the next start reads it back and opens the box unchecked.
TEST_F(EditorConfigSave, TheCheckBoxTurnsTheRulesOffAndTheCommandStoresIt) {
    const std::string before = Path("outer\\project\\main.c");
    // This file lies beside main.c and matches the same [*.c] section with lf. Windows endings in
    // it can therefore come only from the mode, once the rules are off.
    const std::string after = Path("outer\\project\\other.c");
    WriteAll(before, kSaved);
    WriteAll(after, kSaved);
    // The steps run in the order of the options: a save under the rules, the command whose dialog
    // gets the click, and a save after it.
    const Output out = Host("--set-editorconfig 1 --set-mode 2 --dialog-click " +
                            std::to_string(IDC_FOLLOW_EDITORCONFIG) + " --save \"" + before +
                            "\" --command --save \"" + after + "\"");
    EXPECT_EQ(ReadAll(before), kUnix) << "the rule's lf before the click\n" << out.Text();
    EXPECT_EQ(ReadAll(after), kWindows) << "the dialog's mode after the click\n" << out.Text();
    const auto opened = out.Starting("dialog: options");
    ASSERT_EQ(1u, opened.size()) << out.Text();
    EXPECT_NE(std::string::npos, opened[0].find("follows .editorconfig 1")) << opened[0];
    // The click must change the check box alone: the mode shown is still the Windows one that was
    // set at the start.
    EXPECT_TRUE(out.Has("dialog: clicked " + std::to_string(IDC_FOLLOW_EDITORCONFIG) +
                        ", checked " + std::to_string(IDC_MODE_WINDOWS) +
                        ", follows .editorconfig 0"))
        << out.Text();
    const std::size_t ran = out.Index("command: Invoke(1) -> S_OK");
    // The stored values are logged right after the command's result, with the mode in the first
    // line and this setting in the second, hence the offset of 2. The bound is asserted before the
    // line is read.
    ASSERT_LT(ran + 2, out.lines.size()) << out.Text();
    EXPECT_EQ("registry: EditorConfig 0", out.lines[ran + 2])
        << "the command did not store the setting\n"
        << out.Text();

    // The first run left this file with Unix endings, so it is reset. The next run passes no --set
    // option and depends wholly on what the registry holds: setting 0 and mode 2, which together
    // give Windows endings.
    WriteAll(before, kSaved);
    const Output next = Host("--save \"" + before + "\" --command");
    EXPECT_EQ(ReadAll(before), kWindows) << "the stored 0 was not read at start\n" << next.Text();
    const auto reopened = next.Starting("dialog: options");
    ASSERT_EQ(1u, reopened.size()) << next.Text();
    EXPECT_NE(std::string::npos, reopened[0].find("follows .editorconfig 0")) << reopened[0];
}

// trim_trailing_whitespace and insert_final_newline apply whichever decides the endings, the
// dialog's Default included, and only while the rules are followed; an editor's own checks of
// the saved files then hold: no line ends in a blank, and a last line gets its break or keeps
// none.
TEST_F(EditorConfigSave, TrimmingAndTheFinalLineBreakFollowTheRulesInEveryMode) {
    const std::string project = Path("trim");
    CreateDirectoryA(project.c_str(), nullptr);
    WriteAll(project + "\\.editorconfig", "root = true\n"
                                          "[*.c]\nend_of_line = lf\n"
                                          "trim_trailing_whitespace = true\n"
                                          "insert_final_newline = true\n"
                                          "[*.txt]\ninsert_final_newline = true\n"
                                          "[none.txt]\ntrim_trailing_whitespace = true\n"
                                          "insert_final_newline = false\n"
                                          "[off.txt]\ntrim_trailing_whitespace = false\n"
                                          "insert_final_newline = unset\n");
    const struct {
        const char* file;
        std::string saved;
        std::string converted; // in Default mode, the rules followed
    } files[] = {
        {"main.c", "int a;  \r\n\treturn 0;\t\r\n}", "int a;\n\treturn 0;\n}\n"},
        {"one.txt", "one line", "one line\r\n"},
        {"first.txt", "first\nsecond\r\nthird", "first\nsecond\r\nthird\n"},
        {"none.txt", "keep  \r\nnone \t\r\n\r\n", "keep\r\nnone"},
        {"off.txt", "as  saved \n", "as  saved \n"},
    };
    for (int setting : {0, 1}) {
        std::string arguments = "--set-editorconfig " + std::to_string(setting) + " --set-mode 0";
        for (const auto& file : files) {
            WriteAll(project + "\\" + file.file, file.saved);
            arguments += " --save \"" + project + "\\" + file.file + "\"";
        }
        const Output out = Host(arguments);
        for (const auto& file : files) {
            const std::string got = ReadAll(project + "\\" + file.file);
            EXPECT_EQ(got, setting != 0 ? file.converted : file.saved)
                << "EditorConfig " << setting << ": " << file.file << "\n"
                << out.Text();
        }
    }
    const std::string trimmed = ReadAll(project + "\\main.c");
    for (std::size_t at = trimmed.find('\n'); at != std::string::npos;
         at = trimmed.find('\n', at + 1)) {
        EXPECT_FALSE(at > 0 && (trimmed[at - 1] == ' ' || trimmed[at - 1] == '\t'))
            << "a line ends in a blank: " << trimmed;
    }
    for (const auto& file : files) {
        DeleteFileA((project + "\\" + file.file).c_str());
    }
    DeleteFileA((project + "\\.editorconfig").c_str());
    RemoveDirectoryA(project.c_str());
}

} // namespace
