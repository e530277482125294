#pragma once

// What every measure of the bench uses: the sample texts' seed, the clock, a message handler that
// never waits for a click, and the figures file that scripts/bench reads back.

#include "framework/registry_value.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The sample texts of every measure come from this seed, the one the report prints.
constexpr std::uint32_t kSeed = 20261222;

inline double Now() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The bench's rewrites keep their notes apart from the add-in's own.
inline const framework::RegistryValue kBenchRecord = {HKEY_CURRENT_USER, "Software\\Eolwise bench",
                                                      "RewriteInProgress"};

// A rewrite that fails says so on the console rather than waiting for a click.
inline int PrintMessage(const char* text, const char*, UINT) {
    std::fprintf(stderr, "message: %s\n", text);
    return IDOK;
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
        std::fprintf(file_, "%s %.1f\n", key.c_str(), value);
    }

private:
    FILE* file_;
};
