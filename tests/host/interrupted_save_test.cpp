// Hosts that die in the middle of a save, and hosts that save one file at once: EOLWISE.dll in
// the stand-in host, registered by regsvr32, with real files and the add-in's own registry key.
#include "framework/registry_value.h"
#include "framework/worker_thread.h"
#include "host/rewrite_note_value.h"

#include "host_process.h"
#include "rewrite_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Lines of bare LF, so that the Windows conversion is longer than the saved content.
std::string SavedText(std::size_t size) {
    std::string text;
    text.reserve(size + 32);
    for (unsigned line = 0; text.size() < size; ++line) {
        text += "int value" + std::to_string(line % 1000) + " = " + std::to_string(line) + ";\n";
    }
    return text;
}

std::string WindowsForm(const std::string& text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// A text as devhost's report quotes it.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

class InterruptedSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModule(EOLWISE_DLL); }

    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        previousTemp_ = temp;
        folder_ = TestFolder("eolwise_interrupted_");
        hostTemp_ = folder_ + "\\temp";
        CreateDirectoryA(hostTemp_.c_str(), nullptr);
        document_ = folder_ + "\\large.txt";
        framework::RemoveValue(eolwise::RewriteNoteValue());
        // The hosts started from here take their temporary folder from this process.
        SetEnvironmentVariableA("TMP", hostTemp_.c_str());
        SetEnvironmentVariableA("TEMP", hostTemp_.c_str());
    }

    void TearDown() override {
        SetEnvironmentVariableA("TMP", previousTemp_.c_str());
        SetEnvironmentVariableA("TEMP", previousTemp_.c_str());
        for (const std::string& file : TemporaryFiles()) {
            DeleteFileA(file.c_str());
        }
        DeleteFileA(document_.c_str());
        RemoveDirectoryA(hostTemp_.c_str());
        RemoveDirectoryA(folder_.c_str());
        framework::RemoveValue(eolwise::RewriteNoteValue());
    }

    std::string Devhost(const std::string& arguments) const {
        return "\"" + WindowsPath(DEVHOST) + "\" " + arguments;
    }

    std::vector<std::string> TemporaryFiles() const { return FilesIn(hostTemp_); }

    static bool NoteInRegistry() {
        std::vector<std::string> note;
        return framework::ReadStrings(eolwise::RewriteNoteValue(), note) != ERROR_FILE_NOT_FOUND;
    }

    bool NoteLeft() const { return NoteInRegistry() || !FilesIn(hostTemp_, "*.note").empty(); }

    // Starts a host that saves the document in Windows mode and ends it, by its own process, as
    // soon as the document holds part of its conversion. False when the save was over before
    // that could be seen.
    bool KillHostMidSave(std::size_t savedSize, std::size_t convertedSize) {
        return KillHostWhen([&] {
            WIN32_FILE_ATTRIBUTE_DATA data;
            return GetFileAttributesExA(document_.c_str(), GetFileExInfoStandard, &data) &&
                   data.nFileSizeLow != savedSize && data.nFileSizeLow < convertedSize;
        });
    }

    // The same, as soon as seen() is true.
    bool KillHostWhen(const std::function<bool()>& seen) {
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        const HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                                           OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = nowhere;
        startup.hStdError = nowhere;
        PROCESS_INFORMATION process = {};
        std::string command = Devhost("--set-mode 2 --save \"" + document_ + "\"");
        const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &process);
        CloseHandle(nowhere);
        if (!started) {
            ADD_FAILURE() << "cannot start " << command;
            return false;
        }
        bool hit = false;
        const DWORD start = GetTickCount();
        while (!hit && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT &&
               GetTickCount() - start < 60000) {
            hit = seen();
        }
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return hit;
    }

    std::string previousTemp_;
    std::string folder_;
    std::string hostTemp_;
    std::string document_;
};

// Killed while the document is half written, many times: the next start restores it
// and says so, or (when the kill came after the last write) finds it whole and says nothing, and
// no temporary copy or note is left.
TEST_F(InterruptedSave, AHostKilledMidSaveIsRecoveredAtTheNextStart) {
    const std::string saved = SavedText(24u << 20);
    const std::string converted = WindowsForm(saved);
    int kills = 0;
    int restored = 0;
    for (int attempt = 0; attempt < 16 && restored < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        WriteAll(document_, saved);
        if (!KillHostMidSave(saved.size(), converted.size())) {
            continue;
        }
        ++kills;
        EXPECT_TRUE(NoteLeft());
        const Output next = RunProgram(Devhost(""));
        EXPECT_EQ(0u, next.exitCode) << next.Text();
        const std::vector<std::string> messages = next.Starting("message:");
        const std::string content = ReadAll(document_);
        if (content == saved) {
            ++restored;
            ASSERT_EQ(1u, messages.size()) << next.Text();
            EXPECT_EQ("message: " +
                          Quoted("The conversion of the file " + document_ +
                                 " was interrupted when the program that saved it stopped. The "
                                 "file was restored with the content it was saved with.") +
                          " (caption \"Eolwise\")",
                      messages[0]);
        } else {
            EXPECT_TRUE(content == converted)
                << "the document holds " << content.size() << " bytes, neither the " << saved.size()
                << " saved nor the " << converted.size() << " converted";
            EXPECT_TRUE(messages.empty()) << next.Text();
        }
        EXPECT_TRUE(TemporaryFiles().empty()) << TemporaryFiles()[0];
        EXPECT_FALSE(NoteLeft());
    }
    EXPECT_GE(restored, 3) << kills << " kills in the middle of a save";
}

// Another program writes the document after the host died: that content stays, and the next
// start says where the saved content is.
TEST_F(InterruptedSave, ADocumentWrittenAfterTheKillIsLeftAlone) {
    const std::string saved = SavedText(24u << 20);
    const std::string converted = WindowsForm(saved);
    bool killed = false;
    for (int attempt = 0; attempt < 10 && !killed; ++attempt) {
        WriteAll(document_, saved);
        killed = KillHostMidSave(saved.size(), converted.size());
    }
    ASSERT_TRUE(killed) << "no kill came in the middle of a save";
    WriteAll(document_, "written after the crash\n");
    const Output next = RunProgram(Devhost(""));
    EXPECT_EQ("written after the crash\n", ReadAll(document_));
    const std::vector<std::string> messages = next.Starting("message:");
    ASSERT_EQ(1u, messages.size()) << next.Text();
    const std::vector<std::string> copies = TemporaryFiles();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ("message: " +
                  Quoted("The conversion of the file " + document_ +
                         " was interrupted when the program that saved it stopped, and the file "
                         "was changed since. Its saved content is in " +
                         copies[0] + ".") +
                  " (caption \"Eolwise\")",
              messages[0]);
    EXPECT_TRUE(ReadAll(copies[0]) == saved) << "the copy named is not the saved content";
    EXPECT_FALSE(NoteLeft());
}

// Hosts killed in the first moments of a save, many times, with the copy beside the document
// (the temporary folder is missing): as soon as the note is written, and as soon as the copy
// appears. Whatever each kill left, the next host's save converts the document, says nothing,
// and leaves no copy or note behind.
TEST_F(InterruptedSave, AHostKilledAsItBeginsLeavesNothingThatBlocksTheNextSave) {
    SetEnvironmentVariableA("TMP", (folder_ + "\\no-such-folder").c_str());
    SetEnvironmentVariableA("TEMP", (folder_ + "\\no-such-folder").c_str());
    const std::string saved = SavedText(64u << 10);
    const std::string beside = document_ + ".tmp";
    const std::function<bool()> moments[] = {
        [] { return NoteInRegistry(); },
        [&] { return GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES; },
    };
    int kills = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        WriteAll(document_, saved);
        kills += KillHostWhen(moments[attempt % 2]) ? 1 : 0;
        const Output next = RunProgram(Devhost("--set-mode 2 --save \"" + document_ + "\""));
        EXPECT_TRUE(next.Starting("message:").empty()) << next.Text();
        EXPECT_TRUE(ReadAll(document_) == WindowsForm(saved)) << "not converted";
        EXPECT_EQ(GetFileAttributesA(beside.c_str()), INVALID_FILE_ATTRIBUTES) << beside << " left";
        EXPECT_FALSE(NoteLeft());
    }
    EXPECT_GE(kills, 6) << "kills that came in the first moments of a save";
}

// Two hosts save one multi-megabyte file over and over at the same time: they take turns, and
// the file ends whole and converted, every run, with no message.
TEST_F(InterruptedSave, TwoHostsSavingOneFileTakeTurns) {
    const std::string saved = SavedText(3u << 20);
    const std::string converted = WindowsForm(saved);
    std::string saves = "--set-mode 2";
    for (int i = 0; i < 40; ++i) {
        saves += " --save \"" + document_ + "\"";
    }
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WriteAll(document_, saved);
        Output outputs[2];
        {
            framework::WorkerThread first([&] { outputs[0] = RunProgram(Devhost(saves), 240000); });
            framework::WorkerThread second(
                [&] { outputs[1] = RunProgram(Devhost(saves), 240000); });
        }
        for (const Output& output : outputs) {
            EXPECT_EQ(0u, output.exitCode) << output.Text();
            EXPECT_EQ(40u, output.Starting("save:").size()) << output.Text();
            EXPECT_TRUE(output.Starting("message:").empty()) << output.Text();
        }
        const std::string content = ReadAll(document_);
        EXPECT_TRUE(content == converted)
            << content.size() << " bytes, expected " << converted.size();
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_FALSE(NoteLeft());
    }
}

} // namespace
