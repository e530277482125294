#pragma once

// Runs a modal dialog on the test's thread while a watcher thread drives it with window
// messages, the way a user's clicks and keys arrive. Nothing may hang: every wait has a
// deadline, and whatever dialog of the test's thread is still open when the script ends is
// cancelled.

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

class ModalDriver {
public:
    // Made on the thread that runs the dialogs.
    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Runs showModal on this thread and script on a watcher thread; returns when both are done.
    void Run(const std::function<void()>& showModal, const std::function<void()>& script);

    // For the script. The visible dialog of the dialog thread with this caption (other than
    // except), or null after the deadline.
    HWND WaitForDialog(const char* caption, HWND except = nullptr) const;
    // False when the window still exists at the deadline.
    bool WaitUntilClosed(HWND window) const;
    // Runs action on the dialog thread, between two of its messages, and waits for it.
    void OnDialogThread(const std::function<void()>& action) const;
    // SendMessage with a deadline; 0 when the window did not answer in time.
    static LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    static LRESULT CALLBACK InvokerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CancelOpenDialogs() const;

    DWORD threadId_;
    HWND invoker_;
};

// The text of a window, read from any thread.
std::string WindowText(HWND window);

// Point p of a control's window (its left/top corner plus dx, dy) in the dialog's client
// coordinates.
POINT ClientPointOf(HWND dialog, HWND control, int dx, int dy);

} // namespace testing_support
