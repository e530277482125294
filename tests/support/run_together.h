#pragma once

// Races: body(i) on each of threads threads, all released at once, joined before returning.

#include "framework/worker_thread.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

inline void RunTogether(int threads, const std::function<void(int)>& body) {
    std::atomic<bool> go{false};
    std::vector<framework::WorkerThread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            body(i);
        });
    }
    go.store(true);
    for (framework::WorkerThread& worker : workers) {
        worker.Join();
    }
}
