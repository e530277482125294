#pragma once

// What every measure of the bench uses: the sample texts' seed, the clock and its rounds in turn, a
// message handler that never waits for a click, and the figures file that scripts/bench reads back.

#include "convert/journal_place.h"
#include "convert/save_report.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The sample texts of every measure come from this seed, the one the report prints.
constexpr std::uint32_t kSeed = 20261222;

inline double Now() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median times of repetitions rounds that each run every one of runs once, in turn, so that a
// change in what the machine gives shifts them all alike; after one round that warms caches.
// prepare runs before each, untimed.
template <typename Prepare>
std::vector<double> MedianSecondsInTurn(int repetitions, Prepare prepare,
                                        const std::vector<std::function<void()>>& runs) {
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round <= repetitions; ++round) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            prepare();
            const double start = Now();
            runs[k]();
            if (round != 0) {
                times[k].push_back(Now() - start);
            }
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& each : times) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
}

// The bench's rewrites keep their notes apart from the add-in's own.
inline const framework::RegistryValue kBenchRecord = {HKEY_CURRENT_USER, "Software\\Eolwise bench",
                                                      "RewriteInProgress"};

// Their journals, in the add-in's own folder unless a measure names its own.
inline eolwise::JournalPlace BenchPlace(const std::string& folder = std::string()) {
    return {HKEY_CURRENT_USER, kBenchRecord.key, kBenchRecord.name, folder};
}

// A save that fails says so on the console.
inline void PrintReport(const eolwise::SaveReport& report) {
    report.ForEachMessage([](const char* text) { std::fprintf(stderr, "message: %s\n", text); });
}

// A rewrite that fails says so on the console rather than waiting for a click.
inline int PrintMessage(const char* text, const char*, UINT) {
    std::fprintf(stderr, "message: %s\n", text);
    return IDOK;
}

// Writes the file at path anew with text.
inline bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// One "key value" line a figure. The first program of a run starts the file; the others add.
class Figures {
public:
    Figures(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}
    ~Figures() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    Figures(const Figures&) = delete;
    Figures& operator=(const Figures&) = delete;

    bool ok() const { return file_ != nullptr; }
    void Add(const std::string& key, double value) {
        // Enough digits that a ratio of two small times keeps its second decimal.
        std::fprintf(file_, "%s %.6g\n", key.c_str(), value);
    }

private:
    FILE* file_;
};
