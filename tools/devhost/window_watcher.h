#pragma once

// Answers the windows that the add-in opens in this process, so that nothing waits for a user:
// message boxes are read into the report and closed with OK; the options dialog gets the
// asked-for button clicked and is then left with Escape; an About box is cancelled.

#include "framework/worker_thread.h"

#include <windows.h>

#include <atomic>
#include <set>

namespace devhost {

class WindowWatcher {
public:
    // click: the control to click in the options dialog before Escape, or 0 for none.
    explicit WindowWatcher(int click);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

private:
    void Run();
    void Answer(HWND window);

    int click_;
    // Options dialogs answered and waiting for their Escape; only the watcher thread uses it.
    std::set<HWND> leaving_;
    std::atomic<bool> stop_{false};
    framework::WorkerThread thread_;
};

} // namespace devhost
