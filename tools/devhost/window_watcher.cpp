#include "window_watcher.h"

#include "host_log.h"

#include "resource.h"

#include <set>
#include <string>

namespace devhost {

namespace {

// The static control that holds a message box's text.
constexpr int kMessageTextId = 0xFFFF;
// A click that opens a dialog returns only when that dialog closes; the watcher must not wait
// for it, or nobody would close it.
constexpr UINT kClickWaitMs = 2000;

struct Found {
    DWORD process;
    std::set<HWND>* windows;
};

BOOL CALLBACK Collect(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<Found*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    if (process == found->process && IsWindowVisible(window) &&
        GetClassNameA(window, name, sizeof(name)) > 0 && std::string(name) == "#32770") {
        found->windows->insert(window);
    }
    return TRUE;
}

std::string TextOf(HWND window) {
    char text[2048] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

int CheckedMode(HWND dialog) {
    for (const int id : {IDC_MODE_DEFAULT, IDC_MODE_UNIX, IDC_MODE_WINDOWS}) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}

} // namespace

WindowWatcher::WindowWatcher(int click) : click_(click), thread_([this] { Run(); }) {}

WindowWatcher::~WindowWatcher() {
    stop_ = true;
    thread_.Join();
}

void WindowWatcher::Run() {
    std::set<HWND> answered;
    while (!stop_) {
        std::set<HWND> windows;
        Found found{GetCurrentProcessId(), &windows};
        EnumWindows(&Collect, reinterpret_cast<LPARAM>(&found));
        for (const HWND window : windows) {
            if (answered.insert(window).second) {
                Answer(window);
            }
        }
        // The options dialog takes its Escape once no dialog of its own stands over it.
        for (auto it = leaving_.begin(); it != leaving_.end();) {
            if (!IsWindow(*it)) {
                it = leaving_.erase(it);
            } else if (IsWindowEnabled(*it)) {
                PostMessageA(*it, WM_KEYDOWN, VK_ESCAPE, 0);
                PostMessageA(*it, WM_KEYUP, VK_ESCAPE, 0);
                Report("dialog: escape");
                it = leaving_.erase(it);
            } else {
                ++it;
            }
        }
        // Forget windows that are gone, so that a handle used again is answered again.
        for (auto it = answered.begin(); it != answered.end();) {
            it = IsWindow(*it) ? std::next(it) : answered.erase(it);
        }
        Sleep(50);
    }
}

void WindowWatcher::Answer(HWND window) {
    if (GetDlgItem(window, IDC_MODE_UNIX) != nullptr) {
        Report("dialog: options %s opened, checked %d, follows .editorconfig %u",
               Quote(TextOf(window)).c_str(), CheckedMode(window),
               IsDlgButtonChecked(window, IDC_FOLLOW_EDITORCONFIG));
        if (click_ != 0) {
            if (const HWND button = GetDlgItem(window, click_)) {
                DWORD_PTR ignored = 0;
                SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kClickWaitMs, &ignored);
                Report("dialog: clicked %d, checked %d, follows .editorconfig %u", click_,
                       CheckedMode(window), IsDlgButtonChecked(window, IDC_FOLLOW_EDITORCONFIG));
            }
        }
        leaving_.insert(window);
        return;
    }
    // Its statics have the message text's id too, so it is told apart first.
    if (GetDlgItem(window, IDC_VERSION) != nullptr) {
        Report("dialog: about %s closed", Quote(TextOf(window)).c_str());
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (const HWND text = GetDlgItem(window, kMessageTextId)) {
        Report("message: %s (caption %s)", Quote(TextOf(text)).c_str(),
               Quote(TextOf(window)).c_str());
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return;
    }
    Report("dialog: other %s closed", Quote(TextOf(window)).c_str());
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
}

} // namespace devhost
