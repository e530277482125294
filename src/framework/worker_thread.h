#pragma once

// A thread that runs one function and is joined when its owner goes. The runtime's thread model
// (win32, so that the module loads on Windows XP) has no std::thread.

#include "framework/owners.h"

#include <process.h>

#include <functional>
#include <memory>

namespace framework {

class WorkerThread {
public:
    // Starts the thread at once; when none can be made, the function never runs.
    explicit WorkerThread(std::function<void()> work)
        : work_(std::make_unique<std::function<void()>>(std::move(work))) {
        // The runtime's own start gives the thread its per-thread runtime data.
        thread_.reset(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Run, work_.get(), 0, nullptr)));
    }
    ~WorkerThread() { Join(); }
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&&) = delete;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits until the function has returned.
    void Join() {
        if (thread_) {
            WaitForSingleObject(thread_.get(), INFINITE);
            thread_.reset();
        }
    }

private:
    static unsigned __stdcall Run(void* work) {
        (*static_cast<std::function<void()>*>(work))();
        return 0;
    }

    // On the heap, so that the thread's view of it survives a move of the owner.
    std::unique_ptr<std::function<void()>> work_;
    UniqueValue<HANDLE, static_cast<HANDLE>(nullptr), HandleCloser> thread_;
};

} // namespace framework
