/*
 * Starts a child with its standard output and error joined in one pipe, drains that pipe until the
 * child closes it or the deadline passes, and splits the text into the lines that Output searches.
 * RegisterModule is built on this and turns a nonzero exit code into a test failure. Failures are
 * reported through GoogleTest, so the callers are tests or their fixtures. The file helpers work
 * on raw bytes, which keeps line endings as they are on disk.
 */
#pragma once

// Programs of this build run as child processes, with their output captured, and the files they
// work on read and written whole.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Maps an absolute Unix path to drive Z:, where Wine shows the Unix root: "/opt/a.dll" becomes
// "Z:\opt\a.dll".
inline std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The exit code stays 0 and lines stays empty when the program could not be started; RunProgram
// has recorded a test failure by then.
struct Output {
    DWORD exitCode = 0;
    std::vector<std::string> lines;

    bool Has(const std::string& line) const { return Index(line) != lines.size(); }
    // Matches whole lines only and gives the first one; lines.size() means not found, which Has
    // relies on.
    std::size_t Index(const std::string& line) const {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) -
                                        lines.begin());
    }
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) {
            text += "  " + line + "\n";
        }
        return text;
    }
};

// Runs a program with its output captured; it is ended if it outlives the deadline.
inline Output RunProgram(std::string commandLine, DWORD deadline = 60000) {
    Output output;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // Only the write end is meant for the child; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child has its own copy by now. If this one stayed open, the pipe would never count as
    // closed and the loop would run to the deadline.
    CloseHandle(writeEnd);
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
        CloseHandle(readEnd);
        return output;
    }
    std::string text;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD available = 0;
        // Peeking does not block, whereas a read on an empty pipe would, and the deadline could
        // not be checked. The call fails once the writers are gone, which ends the loop.
        const bool open = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr);
        if (available > 0) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            ReadFile(readEnd, &chunk[0], available, &got, nullptr);
            text.append(chunk, 0, got);
            continue;
        }
        if (!open) {
            break;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 0x200, or 512 ms.
        if (GetTickCount() - start > deadline) {
            ADD_FAILURE() << commandLine << " did not end in time";
            TerminateProcess(process.hProcess, 99);
            break;
        }
        Sleep(20);
    }
    // A closed pipe does not mean the process has ended, and the exit code is final only after it
    // has.
    WaitForSingleObject(process.hProcess, 10000);
    GetExitCodeProcess(process.hProcess, &output.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    std::size_t begin = 0;
    // "a\r\n\r\nb" gives "a", an empty line and "b". A newline at the very end adds no further
    // line.
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        output.lines.push_back(line);
        begin = end + 1;
    }
    return output;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Registers the module at dll with regsvr32, in this prefix.
inline void RegisterModule(const char* dll) {
    // With /s regsvr32 shows no dialog, which would wait for a click until the deadline.
    const Output registered = RunProgram("regsvr32.exe /s \"" + WindowsPath(dll) + "\"");
    ASSERT_EQ(0u, registered.exitCode) << "regsvr32 failed:\n" << registered.Text();
}

// A folder of the running test's own under the temporary folder, made: prefix, this process's
// id and the test's name.
inline std::string TestFolder(const std::string& prefix) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterized tests contain a slash, as in "Name/0", which Windows would take for a
    // subfolder; it becomes "Name_0".
    std::replace(folder.begin(), folder.end(), '/', '_');
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}
