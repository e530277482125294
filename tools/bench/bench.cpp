// Throughput of the line-ending transforms beside memcpy, on 64 MiB buffers made once from a
// fixed seed. Writes the typical texts, our conversions of them and every figure into a folder,
// where scripts/bench times dos2unix and unix2dos on the same files.
//
//     bench FOLDER [REPETITIONS]
#include "convert/line_ending_variants.h"
#include "sample_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 64 << 20;
constexpr std::uint32_t kSeed = 20261222;

using Buffer = std::vector<unsigned char>;

double Now() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median time of repetitions runs, after one run that warms caches and faults pages in.
template <typename Run> double MedianSeconds(int repetitions, Run run) {
    run();
    std::vector<double> times;
    for (int k = 0; k < repetitions; ++k) {
        const double start = Now();
        run();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MegabytesPerSecond(std::size_t bytes, double seconds) {
    return static_cast<double>(bytes) / seconds / 1e6;
}

bool WriteWhole(const std::string& path, const unsigned char* bytes, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// What scripts/bench reads back: one "key value" line a figure.
class Figures {
public:
    explicit Figures(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {}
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

struct Input {
    const char* key;
    const char* label;
    const Buffer* bytes;
};

struct Direction {
    const char* key;
    const char* label;
    eolwise::Transform eolwise::TransformVariant::*transform;
    std::vector<Input> inputs;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    Figures figures(folder + "\\figures.txt");
    if (!figures.ok()) {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }

    const Buffer crlfText = MakeSampleText(kSize, "\r\n", kSeed);
    const Buffer lfText = MakeSampleText(kSize, "\n", kSeed);
    const Buffer allCr = MakeRepeated(kSize, "\r");
    const Buffer allLf = MakeRepeated(kSize, "\n");
    const Buffer alternating = MakeRepeated(kSize, "\r\n");
    Buffer output(2 * kSize);

    const Direction directions[] = {
        {"unix",
         "ToUnix",
         &eolwise::TransformVariant::toUnix,
         {{"typical", "typical CR LF text", &crlfText},
          {"already", "typical LF text", &lfText},
          {"all_cr", "all CR", &allCr},
          {"all_lf", "all LF", &allLf},
          {"alternating", "CR LF CR LF ...", &alternating}}},
        {"windows",
         "ToWindows",
         &eolwise::TransformVariant::toWindows,
         {{"typical", "typical LF text", &lfText},
          {"already", "typical CR LF text", &crlfText},
          {"all_cr", "all CR", &allCr},
          {"all_lf", "all LF", &allLf},
          {"alternating", "CR LF CR LF ...", &alternating}}},
    };

    std::printf("64 MiB buffers, seed %u, median of %d runs; MB = 10^6 bytes of input\n\n", kSeed,
                repetitions);
    // Called through a volatile pointer so that the copy into an unread buffer stays.
    void* (*volatile copy)(void*, const void*, std::size_t) = std::memcpy;
    const double memcpyRate = MegabytesPerSecond(
        kSize, MedianSeconds(repetitions, [&] { copy(output.data(), crlfText.data(), kSize); }));
    figures.Add("memcpy", memcpyRate);
    std::printf("%-38s %9.1f MB/s\n\n", "memcpy", memcpyRate);

    const std::vector<eolwise::TransformVariant> variants = eolwise::TransformVariants();
    for (const Direction& direction : directions) {
        for (const Input& input : direction.inputs) {
            double scalarRate = 0;
            for (const eolwise::TransformVariant& variant : variants) {
                const eolwise::Transform transform = variant.*direction.transform;
                const double rate =
                    MegabytesPerSecond(kSize, MedianSeconds(repetitions, [&] {
                                           transform(input.bytes->data(), kSize, output.data());
                                       }));
                figures.Add(std::string(variant.name) + "." + direction.key + "." + input.key,
                            rate);
                std::printf("%-9s %-20s %-7s %9.1f MB/s  %4.2f of memcpy", direction.label,
                            input.label, variant.name, rate, rate / memcpyRate);
                if (&variant == &variants.back() && std::strcmp(input.key, "typical") == 0) {
                    figures.Add(std::string("product.") + direction.key + ".typical", rate);
                }
                if (scalarRate == 0) {
                    scalarRate = rate;
                    std::printf("\n");
                } else {
                    std::printf("  %5.2fx scalar\n", rate / scalarRate);
                }
            }
        }
        std::printf("\n");
    }

    // The files that dos2unix and unix2dos get, and what the product's own choice makes of them.
    const eolwise::TransformVariant& chosen = variants.back();
    const std::uint32_t unixCount = chosen.toUnix(crlfText.data(), kSize, output.data());
    const bool written = WriteWhole(folder + "\\typical_crlf.txt", crlfText.data(), kSize) &&
                         WriteWhole(folder + "\\typical_crlf.unix", output.data(), unixCount) &&
                         WriteWhole(folder + "\\typical_lf.txt", lfText.data(), kSize);
    const std::uint32_t windowsCount = chosen.toWindows(lfText.data(), kSize, output.data());
    if (!written || !WriteWhole(folder + "\\typical_lf.dos", output.data(), windowsCount)) {
        std::fprintf(stderr, "cannot write the sample files into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
