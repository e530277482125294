// Throughput of the line-ending transforms and the NUL search beside memcpy, on 64 MiB buffers
// made once from a fixed seed (and on one 1 MiB piece of them, in cache), and the 4 KiB save deep
// in a project that has .editorconfig files, with their rules followed and not, beside a hostile
// config file's lookup. Writes the typical texts, our conversions of them and every figure into
// a folder, where scripts/bench times dos2unix and unix2dos on the same files. With --saves,
// RewriteFile of a 4 KiB, a 1 MiB and a 64 MiB file in a folder (its journal there too), each
// beside the same file steps done bare, with their flushes and without, and the module's start
// with a crowded temporary folder beside an empty one. With --working-set or --large, a
// process of its own measures the memory of a 256 MiB save, or saves of 1.5 GiB and 2.5 GiB, and
// adds its figures.
//
//     bench FOLDER [REPETITIONS]
//     bench --saves LABEL FOLDER [REPETITIONS]
//     bench --working-set FOLDER
//     bench --large FOLDER
#include "convert/line_ending_variants.h"
#include "convert/nul_search.h"
#include "convert/processor_features.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_recovery.h"
#include "framework/file.h"
#include "framework/message_box.h"

#include "bench_support.h"
#include "editorconfig_saves.h"
#include "git_saves.h"
#include "file_steps.h"
#include "large_saves.h"
#include "sample_text.h"
#include "transform_stream_bench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 64 << 20;
constexpr std::uint32_t kSmallSave = 4 << 10;

using Buffer = std::vector<unsigned char>;

// Median time of repetitions runs, after one run that warms caches and faults pages in; prepare
// runs before each, untimed.
template <typename Prepare, typename Run>
double MedianSeconds(int repetitions, Prepare prepare, Run run) {
    prepare();
    run();
    std::vector<double> times;
    for (int k = 0; k < repetitions; ++k) {
        prepare();
        const double start = Now();
        run();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Run> double MedianSeconds(int repetitions, Run run) {
    return MedianSeconds(
        repetitions, [] {}, run);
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

// Throughput lines, kept until the run is over so that each is printed against the same memcpy
// ceiling, with its gain over the first variant of its row.
class Table {
public:
    void Add(const char* what, const char* input, const char* variant, double rate,
             double scalarRate) {
        lines_.push_back({what, input, variant, rate, scalarRate});
    }
    void Gap() { lines_.push_back({nullptr, nullptr, nullptr, 0, 0}); }

    void Print(double memcpyRate) const {
        for (const Line& line : lines_) {
            if (line.what == nullptr) {
                std::printf("\n");
                continue;
            }
            std::printf("%-10s %-20s %-12s %9.1f MB/s  %4.2f of memcpy", line.what, line.input,
                        line.variant, line.rate, line.rate / memcpyRate);
            if (line.scalarRate != 0) {
                std::printf("  %5.2fx scalar", line.rate / line.scalarRate);
            }
            std::printf("\n");
        }
    }

private:
    struct Line {
        const char* what;
        const char* input;
        const char* variant;
        double rate;
        double scalarRate;
    };
    std::vector<Line> lines_;
};

struct Input {
    const char* key;
    const char* label;
    const Buffer* bytes;
    // Its first piece converted over and over, in cache, as the rewrite converts each piece just
    // after reading it; else the whole buffer once.
    bool piece = false;
};

struct Direction {
    const char* key;
    const char* label;
    eolwise::Transform eolwise::TransformVariant::*transform;
    std::vector<Input> inputs;
};

void MeasureTransforms(const std::vector<Direction>& directions, Buffer& output, int repetitions,
                       Table& table, Figures& figures) {
    const std::vector<eolwise::TransformVariant> variants = eolwise::TransformVariants();
    for (const Direction& direction : directions) {
        for (const Input& input : direction.inputs) {
            double scalarRate = 0;
            for (const eolwise::TransformVariant& variant : variants) {
                const eolwise::Transform transform = variant.*direction.transform;
                const std::uint32_t length = input.piece ? eolwise::kPieceSize : kSize;
                const double rate = MegabytesPerSecond(
                    kSize, MedianSeconds(repetitions, [&] {
                        for (std::size_t done = 0; done < kSize; done += length) {
                            transform(input.bytes->data(), length, output.data());
                        }
                    }));
                figures.Add(std::string(variant.name) + "." + direction.key + "." + input.key,
                            rate);
                // The last variant is the one that ConvertToUnix and ConvertToWindows run.
                if (&variant == &variants.back()) {
                    figures.Add(std::string("product.") + direction.key + "." + input.key, rate);
                }
                table.Add(direction.label, input.label, variant.name, rate, scalarRate);
                if (scalarRate == 0) {
                    scalarRate = rate;
                }
            }
        }
        table.Gap();
    }
}

void MeasureNulSearch(const Buffer& text, int repetitions, Table& table, Figures& figures) {
    struct Search {
        const char* name;
        bool (*containsNul)(const unsigned char*, std::uint32_t);
    };
    std::vector<Search> searches{{"scalar", eolwise::ContainsNulScalar}};
    if (eolwise::ProcessorHasSse2()) {
        searches.push_back({"sse2", eolwise::ContainsNulSse2});
    }
    double scalarRate = 0;
    for (const Search& search : searches) {
        volatile bool found = false;
        const double rate = MegabytesPerSecond(kSize, MedianSeconds(repetitions, [&] {
                                                   found = search.containsNul(text.data(), kSize);
                                               }));
        figures.Add(std::string(search.name) + ".nul", rate);
        table.Add("NUL test", "typical CR LF text", search.name, rate, scalarRate);
        if (scalarRate == 0) {
            scalarRate = rate;
        }
    }
    table.Gap();
}

// Unix mode on the CR LF text, beside the bare file steps, each with its flushes and without;
// the document is written anew (untimed) before each run. name says the text's size; figures get
// prefix in front of their keys.
bool MeasureSave(const std::string& folder, const Buffer& text, std::uint32_t expectedSize,
                 int repetitions, const char* name, const std::string& prefix, Figures& figures) {
    const std::string document = folder + "\\rewrite.txt";
    const std::string copy = folder + "\\copy.txt";
    bool written = true;
    bool converted = true;
    framework::SetMessageBoxHandler(PrintMessage);
    // The journal on the same file system as the document, as the bare steps' copy.
    const eolwise::JournalPlace place = BenchPlace(folder + "\\");
    const auto rewrite = [&](bool flush) {
        framework::SkipFlushes(!flush);
        PrintReport(eolwise::RewriteFile(
            document.c_str(), eolwise::SaveTransform{eolwise::LineEndingMode::Unix}, place));
        framework::SkipFlushes(false);
        WIN32_FILE_ATTRIBUTE_DATA data;
        converted = GetFileAttributesExA(document.c_str(), GetFileExInfoStandard, &data) &&
                    data.nFileSizeHigh == 0 && data.nFileSizeLow == expectedSize && converted;
    };
    // The large save's floor empties the document first, as saves once did.
    const bool cutFirst = text.size() >= kSize;
    const auto bare = [&](bool flush) {
        written = BareFileSteps(document, copy, eolwise::kPieceSize, flush, cutFirst) && written;
    };
    const std::vector<double> medians =
        MedianSecondsInTurn(repetitions,
                            [&] {
                                DeleteFileA(copy.c_str());
                                written = WriteWhole(document, text.data(), text.size()) && written;
                            },
                            {[&] { rewrite(true); }, [&] { bare(true); }, [&] { rewrite(false); },
                             [&] { bare(false); }});
    DeleteFileA(copy.c_str());
    DeleteFileA(document.c_str());
    if (!written || !converted) {
        std::fprintf(stderr, "the rewrite's file was not written or not converted\n");
        return false;
    }
    const char* const keys[] = {"rewrite_ms", "floor_ms", "rewrite_unflushed_ms",
                                "floor_unflushed_ms"};
    for (std::size_t k = 0; k < medians.size(); ++k) {
        figures.Add(prefix + keys[k], medians[k] * 1e3);
    }
    std::printf("%-7s RewriteFile %9.2f ms, bare steps %9.2f ms: %5.2f   unflushed: %9.2f ms, "
                "%9.2f ms: %5.2f   the flushes cost %5.2fx, bare %5.2fx\n",
                name, medians[0] * 1e3, medians[1] * 1e3, medians[0] / medians[1], medians[2] * 1e3,
                medians[3] * 1e3, medians[2] / medians[3], medians[0] / medians[2],
                medians[1] / medians[3]);
    return true;
}

// The module's start, its recovery finding nothing, with a temporary folder that holds 20,000
// files named as notes of versions before journals were, that are none, beside one that is empty:
// the first start with that folder, which looks through it once, and the starts after it.
bool MeasureStarts(const std::string& folder, int repetitions, const std::string& label,
                   Figures& figures) {
    const std::string empty = folder + "\\start-empty";
    const std::string crowded = folder + "\\start-crowded";
    CreateDirectoryA(empty.c_str(), nullptr);
    CreateDirectoryA(crowded.c_str(), nullptr);
    constexpr int kForeign = 20000;
    for (int k = 1; k <= kForeign; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "\\eol%X.note", k);
        if (!WriteWhole(crowded + name, reinterpret_cast<const unsigned char*>("not a note"), 10)) {
            std::fprintf(stderr, "cannot write the foreign files into %s\n", crowded.c_str());
            return false;
        }
    }
    const eolwise::JournalPlace place = BenchPlace(folder + "\\");
    const framework::RegistryValue sought = {HKEY_CURRENT_USER, place.key, "EarlierNotesSought"};
    const auto start = [&](const std::string& temp) {
        SetEnvironmentVariableA("TMP", temp.c_str());
        SetEnvironmentVariableA("TEMP", temp.c_str());
        PrintReport(eolwise::RecoverInterruptedSaves(place));
    };
    framework::RemoveValue(sought);
    const double begin = Now();
    start(crowded);
    const double first = Now() - begin;
    const std::vector<double> medians = MedianSecondsInTurn(
        3 * repetitions, [] {}, {[&] { start(empty); }, [&] { start(crowded); }});
    framework::RemoveValue(sought);
    for (int k = 1; k <= kForeign; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "\\eol%X.note", k);
        DeleteFileA((crowded + name).c_str());
    }
    RemoveDirectoryA(crowded.c_str());
    RemoveDirectoryA(empty.c_str());
    figures.Add(label + ".start_empty_us", medians[0] * 1e6);
    figures.Add(label + ".start_crowded_us", medians[1] * 1e6);
    figures.Add(label + ".start_crowded_first_us", first * 1e6);
    std::printf("Start (recovery, nothing to recover) with a temporary folder of %d foreign "
                "eol*.note files: first %9.1f us, then %9.1f us; with an empty one %9.1f us: "
                "%5.2f\n\n",
                kForeign, first * 1e6, medians[1] * 1e6, medians[0] * 1e6, medians[1] / medians[0]);
    return true;
}

// The document's lock alone, taken and let go as a save of one document does, beside a bare
// mutex of the process's waited on and released: what the lock costs past its two calls to the
// system; and a document's first take in a process, which makes its mutex.
void MeasureLock(const std::string& folder, int repetitions) {
    const std::string document = folder + "\\rewrite.txt";
    const HANDLE bare = CreateMutexA(nullptr, FALSE, nullptr);
    constexpr int kTimes = 200;
    int fresh = 0;
    const std::vector<double> medians = MedianSecondsInTurn(
        repetitions, [] {},
        {[&] {
             for (int k = 0; k < kTimes; ++k) {
                 eolwise::RewriteLock lock;
                 static_cast<void>(lock.TakeDocument(kBenchRecord.key, document.c_str()));
             }
         },
         [&] {
             for (int k = 0; k < kTimes; ++k) {
                 WaitForSingleObject(bare, INFINITE);
                 ReleaseMutex(bare);
             }
         },
         [&] {
             for (int k = 0; k < kTimes; ++k) {
                 const std::string path = folder + "\\first" + std::to_string(++fresh) + ".txt";
                 eolwise::RewriteLock lock;
                 static_cast<void>(lock.TakeDocument(kBenchRecord.key, path.c_str()));
             }
         }});
    CloseHandle(bare);
    std::printf("The document's lock, taken and let go: %7.1f us; a bare mutex waited on and "
                "released: %7.1f us: %5.2f; a document's first take, its mutex made: %7.1f us\n",
                medians[0] / kTimes * 1e6, medians[1] / kTimes * 1e6, medians[0] / medians[1],
                medians[2] / kTimes * 1e6);
}

// The saves of a 4 KiB, a 1 MiB and a 64 MiB CR LF text in folder, the journal there too.
bool MeasureSaves(const std::string& label, const std::string& folder, int repetitions,
                  Figures& figures) {
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
    const Buffer text = MakeSampleText(kSize, "\r\n", kSeed);
    Buffer output(2 * kSize);
    std::printf("Saves in %s (%s), Unix, medians of rounds that run each in turn; the bare "
                "steps: copy, flush, read back, write over the held document, flush, delete the "
                "copy\n",
                folder.c_str(), label.c_str());
    const struct {
        std::uint32_t size;
        const char* name;
        const char* key;
        int rounds;
    } saves[] = {
        {kSmallSave, "4 KiB", "small_", 3 * repetitions},
        {1 << 20, "1 MiB", "mib_", 3 * repetitions},
        {kSize, "64 MiB", "", 3 * repetitions},
    };
    bool all = true;
    for (const auto& save : saves) {
        const Buffer part(text.begin(), text.begin() + save.size);
        const std::uint32_t count =
            eolwise::TransformVariants().back().toUnix(part.data(), save.size, output.data());
        all = MeasureSave(folder, part, count, save.rounds, save.name, label + "." + save.key,
                          figures) &&
              all;
    }
    MeasureLock(folder, repetitions);
    std::printf("\n");
    return MeasureStarts(folder, repetitions, label, figures) && all;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s FOLDER [REPETITIONS]\n       %s --saves LABEL FOLDER "
                     "[REPETITIONS]\n       %s --working-set FOLDER\n       %s --large FOLDER\n",
                     argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    const std::string option = argv[1];
    if (option == "--saves" && argc > 3) {
        Figures figures(std::string(argv[3]) + "\\figures.txt", "a");
        if (!figures.ok()) {
            std::fprintf(stderr, "cannot write into %s\n", argv[3]);
            return 1;
        }
        const int repetitions = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
        return MeasureSaves(argv[2], argv[3], repetitions, figures) ? 0 : 1;
    }
    if ((option == "--working-set" || option == "--large") && argc > 2) {
        Figures figures(std::string(argv[2]) + "\\figures.txt", "a");
        if (!figures.ok()) {
            std::fprintf(stderr, "cannot write into %s\n", argv[2]);
            return 1;
        }
        const bool measured = option == "--large" ? MeasureLargeSaves(argv[2], figures)
                                                  : MeasureWorkingSetOfASave(argv[2], figures);
        return measured ? 0 : 1;
    }
    const std::string folder = argv[1];
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    Figures figures(folder + "\\figures.txt", "w");
    if (!figures.ok()) {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }

    const Buffer crlfText = MakeSampleText(kSize, "\r\n", kSeed);
    const Buffer lfText = MakeSampleText(kSize, "\n", kSeed);
    const Buffer allCr = MakeRepeated(kSize, "\r");
    const Buffer allLf = MakeRepeated(kSize, "\n");
    const Buffer alternating = MakeRepeated(kSize, "\r\n");
    const Buffer bareLfs = MakeRepeated(kSize, "\na");
    Buffer output(2 * kSize);

    const std::vector<Direction> directions = {
        {"unix",
         "ToUnix",
         &eolwise::TransformVariant::toUnix,
         {{"typical", "typical CR LF text", &crlfText},
          {"already", "typical LF text", &lfText},
          {"all_cr", "all CR", &allCr},
          {"all_lf", "all LF", &allLf},
          {"alternating", "CR LF CR LF ...", &alternating},
          {"piece", "1 MiB of CR LF text", &crlfText, true}}},
        {"windows",
         "ToWindows",
         &eolwise::TransformVariant::toWindows,
         {{"typical", "typical LF text", &lfText},
          {"already", "typical CR LF text", &crlfText},
          {"all_cr", "all CR", &allCr},
          {"all_lf", "all LF", &allLf},
          {"alternating", "CR LF CR LF ...", &alternating},
          {"lf_a", "LF a LF a ...", &bareLfs},
          {"piece", "1 MiB of LF text", &lfText, true}}},
    };

    std::printf("64 MiB buffers, seed %u, median of %d runs; MB = 10^6 bytes of input; the \"1 MiB "
                "of\" rows convert one piece 64 times, in cache, as the rewrite does\n\n",
                kSeed, repetitions);
    // Called through a volatile pointer so that the copy into an unread buffer stays.
    void* (*volatile copy)(void*, const void*, std::size_t) = std::memcpy;
    const auto measureMemcpy = [&] {
        return MegabytesPerSecond(kSize, MedianSeconds(repetitions, [&] {
                                      copy(output.data(), crlfText.data(), kSize);
                                  }));
    };
    // Other work on the machine shifts what memcpy gets, so it is timed before and after the
    // rest, and the ratios use the faster figure.
    const double memcpyBefore = measureMemcpy();
    Table table;
    MeasureTransforms(directions, output, repetitions, table, figures);
    MeasureNulSearch(crlfText, repetitions, table, figures);
    const double memcpyAfter = measureMemcpy();
    const double memcpyRate = std::max(memcpyBefore, memcpyAfter);
    figures.Add("memcpy", memcpyRate);
    std::printf("%-38s %9.1f MB/s before, %.1f MB/s after\n\n", "memcpy", memcpyBefore,
                memcpyAfter);
    table.Print(memcpyRate);

    // The files that dos2unix and unix2dos get, and what the product makes of them.
    const eolwise::TransformVariant chosen = eolwise::TransformVariants().back();
    const std::uint32_t unixCount = chosen.toUnix(crlfText.data(), kSize, output.data());
    const bool written = WriteWhole(folder + "\\typical_crlf.txt", crlfText.data(), kSize) &&
                         WriteWhole(folder + "\\typical_crlf.unix", output.data(), unixCount) &&
                         WriteWhole(folder + "\\typical_lf.txt", lfText.data(), kSize);
    const std::uint32_t windowsCount = chosen.toWindows(lfText.data(), kSize, output.data());
    if (!written || !WriteWhole(folder + "\\typical_lf.dos", output.data(), windowsCount)) {
        std::fprintf(stderr, "cannot write the sample files into %s\n", folder.c_str());
        return 1;
    }
    // A source file's size: there the steps that don't grow with the content weigh most.
    const Buffer small(crlfText.begin(), crlfText.begin() + kSmallSave);
    const std::uint32_t smallCount = chosen.toUnix(small.data(), kSmallSave, output.data());
    if (!MeasureTransformStream(folder, repetitions, figures)) {
        return 1;
    }
    return MeasureEditorConfigSaves(folder, small, smallCount, 3 * repetitions, figures) &&
                   MeasureGitSaves(folder, small, smallCount, 3 * repetitions, figures)
               ? 0
               : 1;
}
