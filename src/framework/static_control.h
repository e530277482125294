#pragma once

// A static control of a dialog, used for its window. A data exchange attaches the dialog's
// existing control to it; it never creates or destroys the window.

#include <windows.h>

namespace framework {

class StaticControl {
public:
    StaticControl() = default;
    StaticControl(const StaticControl&) = delete;
    StaticControl& operator=(const StaticControl&) = delete;

    HWND Window() const { return window_; }
    bool IsAttached() const { return window_ != nullptr; }
    void Attach(HWND window) { window_ = window; }

private:
    HWND window_ = nullptr;
};

} // namespace framework
