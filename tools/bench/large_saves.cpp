#include "large_saves.h"

#include "convert/line_ending_transforms.h"
#include "convert/rewrite_file.h"
#include "framework/message_box.h"
#include "framework/owners.h"
#include "sample_text.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;

// A CR LF text and the length of its Unix conversion. It begins with a letter or a CR, never an
// LF, so copies of it end to end convert to that many bytes each.
struct Sample {
    std::vector<unsigned char> text;
    std::uint64_t converted;
};

// The output has room for twice the input. The size must fit in 32 bits, as the conversion takes
// its length in that width.
Sample MakeSample(std::size_t size) {
    Sample sample{MakeSampleText(size, "\r\n", kSeed), 0};
    std::vector<unsigned char> output(2 * size);
    sample.converted =
        eolwise::ConvertToUnix(sample.text.data(), static_cast<std::uint32_t>(size), output.data());
    return sample;
}

// An invalid handle ends the loop before its first pass and makes the result false. After a failed
// write the partial file stays, and its removal is left to the caller.
bool WriteCopies(const std::string& path, const Sample& sample, std::uint32_t copies) {
    const framework::UniqueFileHandle file(CreateFileA(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const auto size = static_cast<DWORD>(sample.text.size());
    for (std::uint32_t k = 0; file && k < copies; ++k) {
        DWORD written = 0;
        if (!WriteFile(file.get(), sample.text.data(), size, &written, nullptr) ||
            written != size) {
            return false;
        }
    }
    return static_cast<bool>(file);
}

// A failure gives 0, which matches no expected length here because the samples convert to more
// than nothing. The two halves make one 64-bit length: high 1 and low 1,073,741,824 are 5 GiB.
std::uint64_t FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The structure is zeroed first, so a failed query yields counts of 0.
PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

} // namespace

bool MeasureWorkingSetOfASave(const std::string& folder, Figures& figures) {
    // Written from a small sample, so that making the document raises no peak of its own.
    const Sample sample = MakeSample(64 << 10);
    const std::uint32_t copies = 4096;
    const std::string document = folder + "\\working_set.txt";
    if (!WriteCopies(document, sample, copies)) {
        std::fprintf(stderr, "cannot write %s\n", document.c_str());
        return false;
    }
    framework::SetMessageBoxHandler(PrintMessage);
    const PROCESS_MEMORY_COUNTERS before = MemoryCounters();
    PrintReport(eolwise::RewriteFile(document.c_str(),
                                     eolwise::SaveTransform{eolwise::LineEndingMode::Unix},
                                     BenchPlace(folder + "\\")));
    const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
    const bool converted = FileLength(document) == copies * sample.converted;
    DeleteFileA(document.c_str());
    const double rise = (static_cast<double>(after.PeakWorkingSetSize) -
                         static_cast<double>(before.WorkingSetSize)) /
                        kMebibyte;
    figures.Add("working_set_rise_mib", rise);
    std::printf("Working set during a Unix save of a 256 MiB CR LF text: %.1f MiB before, peak "
                "%.1f MiB, a rise of %.1f MiB; converted: %s\n",
                static_cast<double>(before.WorkingSetSize) / kMebibyte,
                static_cast<double>(after.PeakWorkingSetSize) / kMebibyte, rise,
                converted ? "yes" : "NO");
    return converted;
}

bool MeasureLargeSaves(const std::string& folder, Figures& figures) {
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    std::printf("Large saves, Unix, in this process of %.0f MiB of address space:\n",
                static_cast<double>(memory.ullTotalVirtual) / kMebibyte);
    const Sample sample = MakeSample(1 << 20);
    const std::string document = folder + "\\large.txt";
    framework::SetMessageBoxHandler(PrintMessage);
    bool all = true;
    for (const std::uint32_t mebibytes : {1536u, 2560u}) {
        if (!WriteCopies(document, sample, mebibytes)) {
            std::fprintf(stderr, "cannot write %s\n", document.c_str());
            DeleteFileA(document.c_str());
            return false;
        }
        const double start = Now();
        PrintReport(eolwise::RewriteFile(document.c_str(),
                                         eolwise::SaveTransform{eolwise::LineEndingMode::Unix},
                                         BenchPlace(folder + "\\")));
        const double seconds = Now() - start;
        const std::uint64_t length = FileLength(document);
        const bool converted = length == mebibytes * sample.converted;
        DeleteFileA(document.c_str());
        all = all && converted;
        const std::string key = "large_save_" + std::to_string(mebibytes) + "_mib";
        figures.Add(key + "_ms", seconds * 1e3);
        figures.Add(key + "_converted", converted ? 1 : 0);
        std::printf("  %4u MiB CR LF text  %9.1f ms  %7.1f MB/s  %llu bytes after, converted: %s\n",
                    mebibytes, seconds * 1e3,
                    static_cast<double>(mebibytes) * kMebibyte / seconds / 1e6,
                    static_cast<unsigned long long>(length), converted ? "yes" : "NO");
    }
    return all;
}
