#include "framework/message_box.h"
#include "framework/module_state.h"

#include "message_box_recorder.h"

#include <gtest/gtest.h>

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
    framework::ModuleState other{GetModuleHandleA("ntdll.dll")};
    char text[64];
    ASSERT_EQ(LoadStringA(other.instance, 1, text, sizeof text), 0)
        << "ntdll holds a string 1 after all: " << text;
    framework::ModuleStateScope scope(other);
    MessageBoxRecorder recorder;
    framework::ShowMessageBox("x");
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].caption, "ntdll");
}

TEST(MessageBoxTest, DefaultIcons) {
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
    EXPECT_EQ(framework::SetMessageBoxHandler(counting), original)
        << "null did not put back the real handler";
    framework::SetMessageBoxHandler(original);
}

// The real box, once: a watcher closes it, so the run shows it is modal and comes back.
TEST(MessageBoxTest, RealBoxIsShownAndReturnsOk) {
    struct Watch {
        static BOOL CALLBACK Close(HWND window, LPARAM found) {
            char name[16];
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof name) &&
                std::string(name) == "#32770") {
                *reinterpret_cast<bool*>(found) = true;
                PostMessageA(window, WM_COMMAND, IDOK, 0);
                return FALSE;
            }
            return TRUE;
        }
        static DWORD WINAPI Run(void* found) {
            for (int i = 0; i < 200 && !*static_cast<bool*>(found); ++i) {
                Sleep(50);
                EnumWindows(&Close, reinterpret_cast<LPARAM>(found));
            }
            return 0;
        }
    };
    bool found = false;
    const HANDLE watcher = CreateThread(nullptr, 0, &Watch::Run, &found, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    const int result = framework::ShowMessageBox("shown for real");
    WaitForSingleObject(watcher, 15000);
    CloseHandle(watcher);
    EXPECT_TRUE(found) << "no message box window of this process appeared";
    EXPECT_EQ(result, IDOK);
}

} // namespace
