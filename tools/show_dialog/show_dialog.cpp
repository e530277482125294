// Shows the options dialog or the About box for a screenshot.
//
//   show_dialog options|about ready-file
//
// Once the dialog stands painted, ready-file is created; the dialog closes when the file is
// deleted again, or after a minute at the latest.

#include "framework/worker_thread.h"
#include "settings/mode_setting.h"
#include "ui/about_dialog.h"
#include "ui/options_dialog.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleDialog(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool FileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Signals the dialog's arrival through the ready file and closes it when the file goes.
void Attend(DWORD thread, const char* readyFile, const std::atomic<bool>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    HWND dialog = nullptr;
    while (!done && dialog == nullptr && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dialog = VisibleDialog(thread);
    }
    if (dialog == nullptr) {
        return;
    }
    // The desktop program that started this one keeps the foreground, so the dialog stands
    // with an inactive caption: bring it forward, and have its frame drawn as the active one.
    SetForegroundWindow(dialog);
    SendMessageA(dialog, WM_NCACTIVATE, TRUE, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (std::FILE* file = std::fopen(readyFile, "w")) {
        std::fclose(file);
    }
    while (!done && FileExists(readyFile) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string which = argc == 3 ? argv[1] : "";
    if (which != "options" && which != "about") {
        std::fprintf(stderr, "usage: show_dialog options|about ready-file\n");
        return 2;
    }
    std::atomic<bool> done{false};
    const DWORD thread = GetCurrentThreadId();
    framework::WorkerThread attendant([&] { Attend(thread, argv[2], done); });
    if (which == "options") {
        eolwise::CurrentMode = eolwise::LineEndingMode::Unix;
        eolwise::OptionsDialog dialog(nullptr);
        dialog.DoModal();
    } else {
        eolwise::AboutDialog dialog(nullptr);
        dialog.DoModal();
    }
    done = true;
    attendant.Join();
    return 0;
}
