#pragma once

// GoogleTest builds its one thread hand-over, Notification, on std::mutex, which the win32
// thread model does not have; the rest of its thread safety stands on Win32 critical sections.
// This one waits on a flag. Forced into every GoogleTest compile, with GTEST_HAS_NOTIFICATION_.

#include <atomic>
#include <chrono>
#include <thread>

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::atomic<bool> notified_{false};
};

} // namespace internal
} // namespace testing
