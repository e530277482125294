/*
 * Checks the caption, icon and result of ShowMessageBox. Most tests put a recorder or a counting
 * function in place of the real box, so nothing appears and nothing waits. The last one shows a
 * real box and has a second thread press its button. The handler is shared by the whole program,
 * so a test that replaces it must restore it.
 */
#include "framework/message_box.h"
#include "framework/module_state.h"

#include "message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// This program carries the module's string table, so string 1 names the caption.
TEST(MessageBoxTest, CaptionIsTheModuleName) {
    MessageBoxRecorder recorder;
    framework::ShowMessageBox("hello");
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, "hello");
    EXPECT_EQ(recorder.boxes()[0].caption, "Eolwise");
}

TEST(MessageBoxTest, CaptionFallsBackToTheModuleFileName) {
    // ntdll is loaded in every Windows process, which gives a module handle whose file name is
    // known. The assertion below confirms that it has no string 1, without which the fallback
    // would not be tested.
    framework::ModuleState other{GetModuleHandleA("ntdll.dll")};
    char text[64];
    ASSERT_EQ(LoadStringA(other.instance, 1, text, sizeof text), 0)
        << "ntdll holds a string 1 after all: " << text;
    // The scope makes the other module current and must still be alive when the box is shown. The
    // expected caption is the file name without its extension.
    framework::ModuleStateScope scope(other);
    MessageBoxRecorder recorder;
    framework::ShowMessageBox("x");
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].caption, "ntdll");
}

TEST(MessageBoxTest, DefaultIcons) {
    // An icon is added when the caller names none: a question mark for yes/no boxes, an
    // exclamation mark for OK boxes. An icon that was asked for is kept, and retry/cancel gets
    // none.
    const struct {
        UINT asked;
        UINT shown;
    } rows[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
        {MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
    };
    MessageBoxRecorder recorder;
    for (const auto& row : rows) {
        // Without clearing, the second row would find two boxes and entry 0 would still be the
        // first row's.
        recorder.clear();
        framework::ShowMessageBox("x", row.asked);
        ASSERT_EQ(recorder.boxes().size(), 1u);
        EXPECT_EQ(recorder.boxes()[0].type, row.shown) << "asked " << std::hex << row.asked;
    }
}

TEST(MessageBoxTest, HandlerIsReplaceableAndRestorable) {
    static int s_calls = 0;
    const framework::MessageBoxHandler counting = [](const char*, const char*, UINT) {
        ++s_calls;
        return IDCANCEL;
    };
    const framework::MessageBoxHandler original = framework::SetMessageBoxHandler(counting);
    EXPECT_EQ(framework::ShowMessageBox("x", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(framework::SetMessageBoxHandler(nullptr), counting);
    // Setting a handler returns the one before it, which is how the test learns what null had
    // installed. That leaves counting in place again, so the original is restored afterwards.
    EXPECT_EQ(framework::SetMessageBoxHandler(counting), original)
        << "null did not put back the real handler";
    framework::SetMessageBoxHandler(original);
}

// The real box, once: a watcher reads it and presses OK, so the run shows that it is modal,
// says what it was given and comes back. Should the box never appear, the watcher ends the
// program rather than let it wait for ever.
struct SeenBox {
    bool found = false;
    std::string caption;
    std::string text;
};

BOOL CALLBACK PressOk(HWND window, LPARAM seen) {
    char name[16];
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Windows uses the class #32770 for dialogs and message boxes. The process is compared as
    // well, so a box of another program is never pressed; returning TRUE continues the search.
    if (process != GetCurrentProcessId() || !GetClassNameA(window, name, sizeof name) ||
        std::string(name) != "#32770") {
        return TRUE;
    }
    auto& box = *reinterpret_cast<SeenBox*>(seen);
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    box.caption = text;
    // The box's text is its static control 0xFFFF.
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    box.text = text;
    box.found = true;
    // Posted, so that the watcher does not wait for the box to close.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

DWORD WINAPI WatchForBox(void* seen) {
    auto& box = *static_cast<SeenBox*>(seen);
    // 1200 rounds of 50 ms make the limit of one minute.
    for (int i = 0; i < 1200 && !box.found; ++i) {
        Sleep(50);
        EnumWindows(&PressOk, reinterpret_cast<LPARAM>(seen));
    }
    if (!box.found) {
        std::fprintf(stderr, "no message box appeared within a minute\n");
        // The test's thread is blocked in the modal call and could not report a failure itself.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

TEST(MessageBoxTest, RealBoxIsShownAndReturnsOk) {
    SeenBox seen;
    // The watcher has to start first, because ShowMessageBox returns only after the button is
    // pressed.
    const HANDLE watcher = CreateThread(nullptr, 0, &WatchForBox, &seen, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    const int result = framework::ShowMessageBox("shown for real");
    // seen lives on this stack and is written by the watcher, so the thread must have ended before
    // it is read or goes out of scope.
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "Eolwise");
    EXPECT_EQ(seen.text, "shown for real");
    EXPECT_EQ(result, IDOK);
}

} // namespace
