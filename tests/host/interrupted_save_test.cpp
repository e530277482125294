// Hosts that die in the middle of a save, and hosts that save at once: EOLWISE.dll in the
// stand-in host, registered by regsvr32, with real files and the add-in's own registry key.
#include "framework/registry_value.h"
#include "framework/worker_thread.h"
#include "host/rewrite_note_value.h"

#include "host_process.h"
#include "rewrite_fixture.h"

#include <gtest/gtest.h>
#include <shlobj.h>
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

// The id of the static control that holds a message box's text.
constexpr int kMessageTextId = 0xFFFF;

struct FoundBox {
    std::string naming;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<FoundBox*>(context);
    char name[16] = {};
    char text[2048] = {};
    const HWND message = GetDlgItem(window, kMessageTextId);
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) > 0 &&
        std::string(name) == "#32770" && message != nullptr &&
        GetWindowTextA(message, text, sizeof text) > 0 &&
        std::string(text).find(found->naming) != std::string::npos) {
        found->box = window;
        return FALSE;
    }
    return TRUE;
}

// The message box of any process whose text names naming, waiting up to wait milliseconds for
// it; null when none shows.
HWND MessageBoxNaming(const std::string& naming, DWORD wait) {
    FoundBox found{naming, nullptr};
    const DWORD start = GetTickCount();
    while (found.box == nullptr && GetTickCount() - start < wait) {
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&found));
        Sleep(20);
    }
    return found.box;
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

    // The files of saves: in the temporary folder (none should be), the journal folder, and
    // beside the document.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> found = FilesIn(hostTemp_);
        for (const std::string& file : FilesIn(JournalFolder())) {
            found.push_back(file);
        }
        for (const std::string& file : FilesIn(folder_, "*.tmp")) {
            found.push_back(file);
        }
        return found;
    }

    // The add-in's own journal folder.
    static std::string JournalFolder() {
        char data[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data);
        return std::string(data) + "\\Eolwise";
    }

    static std::vector<eolwise::JournalPointer> Pointers() {
        return eolwise::ReadPointers(eolwise::RewriteJournalPlace());
    }

    bool JournalLeft() const { return !Pointers().empty() || !TemporaryFiles().empty(); }

    // Starts a host that saves the document in Windows mode and ends it, by its own process, as
    // soon as the document was touched (its growth reserved) and its journal is still there.
    // False when the save was over before that could be seen.
    bool KillHostMidSave(std::size_t convertedSize) {
        return KillHostWhen([&] {
            WIN32_FILE_ATTRIBUTE_DATA data;
            return GetFileAttributesExA(document_.c_str(), GetFileExInfoStandard, &data) &&
                   data.nFileSizeLow == convertedSize && !FilesIn(JournalFolder()).empty();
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
        if (!KillHostMidSave(converted.size())) {
            continue;
        }
        ++kills;
        EXPECT_TRUE(JournalLeft());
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
        EXPECT_FALSE(JournalLeft());
    }
    EXPECT_GE(restored, 3) << kills << " kills in the middle of a save";
}

// Another program writes the document after the host died: that content stays, and the next
// start says where the saved content is: the journal, given over to the user.
TEST_F(InterruptedSave, ADocumentWrittenAfterTheKillIsLeftAlone) {
    const std::string saved = SavedText(24u << 20);
    const std::string converted = WindowsForm(saved);
    bool killed = false;
    for (int attempt = 0; attempt < 10 && !killed; ++attempt) {
        WriteAll(document_, saved);
        killed = KillHostMidSave(converted.size());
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
    EXPECT_TRUE(ReadAll(copies[0]) == saved) << "the file named is not the saved content";
    DeleteFileA(copies[0].c_str());
    EXPECT_FALSE(JournalLeft());
}

// Hosts killed in the first moments of a save, many times, with the journal beside the document
// (a file takes the journal folder's name): as soon as the pointer is written, and as soon as
// the journal appears. Whatever each kill left, the next host's save converts the document, says
// nothing but that a document it found touched was restored, and leaves no journal or pointer
// behind.
TEST_F(InterruptedSave, AHostKilledAsItBeginsLeavesNothingThatBlocksTheNextSave) {
    const std::string own = JournalFolder();
    ASSERT_TRUE(FilesIn(own).empty()) << FilesIn(own)[0];
    RemoveDirectoryA(own.c_str());
    WriteAll(own, "not a folder");
    const std::string saved = SavedText(64u << 10);
    const std::string beside = document_ + ".tmp";
    const std::function<bool()> moments[] = {
        [] { return !Pointers().empty(); },
        [&] { return GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES; },
    };
    int kills = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        WriteAll(document_, saved);
        kills += KillHostWhen(moments[attempt % 2]) ? 1 : 0;
        const Output next = RunProgram(Devhost("--set-mode 2 --save \"" + document_ + "\""));
        // A kill that came once the document was touched leaves it to be restored at the start.
        for (const std::string& message : next.Starting("message:")) {
            EXPECT_NE(message.find("The file was restored with the content it was saved with."),
                      std::string::npos)
                << next.Text();
        }
        EXPECT_TRUE(ReadAll(document_) == WindowsForm(saved)) << "not converted";
        EXPECT_EQ(GetFileAttributesA(beside.c_str()), INVALID_FILE_ATTRIBUTES) << beside << " left";
        EXPECT_TRUE(Pointers().empty());
    }
    DeleteFileA(own.c_str());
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
        EXPECT_FALSE(JournalLeft());
    }
}

// While one host's message waits for the user, another host's save of another file is done at
// once, and converted: the message waits outside the lock. The first host's document is
// read-only, so its save ends with the file error's report; nobody closes it until the second
// host is done.
TEST_F(InterruptedSave, AHostsMessageHoldsUpNoOtherHostsSave) {
    // Well under the lock's wait of 15 s, and above what starting a host takes under load.
    constexpr DWORD kPromptly = 3000;
    const std::string readOnly = folder_ + "\\read-only.txt";
    WriteAll(readOnly, "a\nb\n");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY))
        << readOnly << ": error " << GetLastError();
    const std::string saved = SavedText(64u << 10);
    WriteAll(document_, saved);
    Output first;
    Output second;
    DWORD took = 0;
    bool stillOpen = false;
    {
        // No watcher in the first host: its box stays until this test closes it.
        framework::WorkerThread host([&] {
            first = RunProgram(Devhost("--interactive --set-mode 2 --save \"" + readOnly + "\""),
                               60000);
        });
        const HWND box = MessageBoxNaming(readOnly, 30000);
        if (box != nullptr) {
            const DWORD start = GetTickCount();
            second = RunProgram(Devhost("--set-mode 2 --save \"" + document_ + "\""), 30000);
            took = GetTickCount() - start;
            stillOpen = IsWindow(box) && IsWindowVisible(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        ASSERT_NE(box, nullptr) << "the first host showed no message";
    }
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(readOnly.c_str());
    EXPECT_TRUE(stillOpen) << "the first host's message closed before the second save ended";
    EXPECT_LT(took, kPromptly) << "the second save took " << took << " ms";
    EXPECT_EQ(0u, second.exitCode) << second.Text();
    EXPECT_TRUE(second.Starting("message:").empty()) << second.Text();
    EXPECT_TRUE(ReadAll(document_) == WindowsForm(saved)) << "not converted:\n" << second.Text();
    EXPECT_EQ(0u, first.exitCode) << first.Text();
    EXPECT_FALSE(JournalLeft());
}

} // namespace
