#include "editorconfig_saves.h"

#include "convert/rewrite_file.h"
#include "framework/message_box.h"
#include "host/end_of_line_rule.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

using eolwise::LineEndingMode;

// A target rather than a limit: sections are added whole, so the text can end somewhat past it.
constexpr std::size_t kHostileSize = 1 << 20;

// Widens char by char without a code page, so the folder's path has to be plain ASCII to name the
// same file.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The project's top, a folder halfway down and the document's own; the nearest sets lf.
const struct {
    // Counted from 1, the outermost level folder; level 6 holds the document.
    int level;
    const char* text;
} kConfigs[] = {
    {1, "root = true\n\n[*]\ncharset = utf-8\ninsert_final_newline = true\n\n"
        "[*.{c,h,cpp}]\nindent_style = space\nindent_size = 4\n\n"
        "[*.{dsp,dsw}]\nend_of_line = crlf\n"},
    {3, "[*.txt]\nend_of_line = crlf\ntrim_trailing_whitespace = true\n\n"
        "[docs/**]\nindent_size = 2\n"},
    {6, "[*.txt]\nend_of_line = lf\n"},
};

// Sections whose globs are the matcher's worst: runs of stars against a name of one letter,
// braces nested deep, ranges past any integer, globstars, long sets and alternatives, an
// unclosed bracket. A last [*.txt] gives the file its lf.
std::string HostileConfig(std::mt19937& random) {
    // root = true ends the search here, so config files in the folders above cannot change the
    // result.
    std::string text = "root = true\n";
    for (int k = 0; text.size() < kHostileSize - 64; ++k) {
        std::string glob;
        // From 100 to 499, drawn anew for each section. The cases divide it to suit their pattern:
        // the first repeats "*a" 25 to 124 times.
        const int depth = 100 + static_cast<int>(random() % 400);
        switch (k % 8) {
        case 0:
            for (int i = 0; i < depth / 4; ++i) {
                glob += "*a";
            }
            glob += "*b";
            break;
        case 1:
            glob = std::string(depth, '{') + "a,b" + std::string(depth, '}');
            break;
        case 2:
            glob = "{1..99999999999999999999}" + std::to_string(random()) +
                   "{-99999999999999999999..99999999999999999999}";
            break;
        case 3:
            for (int i = 0; i < depth / 8; ++i) {
                glob += "**/";
            }
            glob += "*.t?t";
            break;
        case 4:
            for (int i = 0; i < depth / 10; ++i) {
                glob += "[!b-z0-9][a\\]]";
            }
            break;
        case 5:
            glob = "{";
            for (int i = 0; i < depth / 4; ++i) {
                glob += "a" + std::to_string(i) + ",*a{*,?},";
            }
            glob += "}b";
            break;
        case 6:
            glob = "[a*a*a*a" + std::string(depth / 4, '?') + "{a,{a,{a,";
            break;
        case 7:
            for (int i = 0; i < depth / 6; ++i) {
                glob += "?*{,a}";
            }
            glob += "c";
            break;
        }
        // Each of these sections asks for crlf, so an lf result has to come from the closing
        // section, which overrides them by coming last.
        text += "[" + glob + "]\nend_of_line = crlf\nindent_size = " + std::to_string(k % 9) + "\n";
    }
    return text + "[*.txt]\nend_of_line = lf\n";
}

} // namespace

bool MeasureEditorConfigSaves(const std::string& folder, const std::vector<unsigned char>& text,
                              std::uint32_t expectedSize, int repetitions, Figures& figures) {
    framework::SetMessageBoxHandler(PrintMessage);
    std::string level = folder + "\\project";
    bool written = CreateDirectoryA(level.c_str(), nullptr) != FALSE;
    std::vector<std::string> levels;
    for (int k = 1; k <= 6; ++k) {
        level += "\\level" + std::to_string(k);
        levels.push_back(level);
    }
    for (const std::string& each : levels) {
        written = CreateDirectoryA(each.c_str(), nullptr) != FALSE && written;
    }
    for (const auto& config : kConfigs) {
        const std::string path = levels[config.level - 1] + "\\.editorconfig";
        written = WriteText(path, config.text) && written;
    }
    const std::string hostileFolder = folder + "\\hostile";
    std::mt19937 random(kSeed);
    const std::string hostile = HostileConfig(random);
    written = CreateDirectoryA(hostileFolder.c_str(), nullptr) != FALSE &&
              WriteText(hostileFolder + "\\.editorconfig", hostile) && written;
    const std::string document = levels.back() + "\\rewrite.txt";
    const std::wstring wideDocument = Wide(document);
    const std::wstring hostilePath = Wide(hostileFolder + "\\" + std::string(64, 'a') + ".txt");
    if (!written) {
        std::fprintf(stderr, "cannot make the project's folders and config files\n");
        return false;
    }

    bool converted = true;
    bool decided = true;
    const auto check = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        converted = GetFileAttributesExA(document.c_str(), GetFileExInfoStandard, &data) &&
                    data.nFileSizeHigh == 0 && data.nFileSizeLow == expectedSize && converted;
    };
    const auto prepare = [&] {
        FILE* file = std::fopen(document.c_str(), "wb");
        written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        written = file != nullptr && std::fclose(file) == 0 && written;
    };
    // A project's config files and folders were made well before its saves; times of the last
    // two seconds are trusted for nothing, and the lookup reads their files anew.
    prepare();
    Sleep(2500);
    const std::function<void()> saveOff = [&] {
        eolwise::RewriteFile(document.c_str(), eolwise::SaveTransform{LineEndingMode::Unix},
                             BenchPlace());
        check();
    };
    // The lookup is a tenth of the save or less, and the save's time moves more than that from
    // round to round: this pair gets five times the rounds.
    const std::vector<double> saves = MedianSecondsInTurn(
        5 * repetitions, prepare,
        {saveOff,
         [&] {
             const LineEndingMode mode =
                 eolwise::DecideEndOfLine(wideDocument, LineEndingMode::Windows).mode;
             decided = mode == LineEndingMode::Unix && decided;
             eolwise::RewriteFile(document.c_str(), eolwise::SaveTransform{mode}, BenchPlace());
             check();
         },
         [&] {
             decided = eolwise::DecideEndOfLine(wideDocument, LineEndingMode::Windows).mode ==
                           LineEndingMode::Unix &&
                       decided;
         }});
    const std::vector<double> hostileSaves =
        MedianSecondsInTurn(repetitions, prepare,
                            {saveOff, [&] {
                                 const eolwise::EndOfLineRule rule =
                                     eolwise::DecideEndOfLine(hostilePath, LineEndingMode::Windows);
                                 decided =
                                     rule.decided && rule.mode == LineEndingMode::Unix && decided;
                             }});
    DeleteFileA(document.c_str());
    if (!written || !converted || !decided) {
        std::fprintf(stderr, "the rules were not %s\n",
                     !decided ? "decided as written" : "followed by a converted save");
        return false;
    }
    const double off = saves[0];
    const double on = saves[1];
    const double lookup = saves[2];
    const double hostileLookup = hostileSaves[1];
    figures.Add("ec_save_off_us", off * 1e6);
    figures.Add("ec_save_on_us", on * 1e6);
    figures.Add("ec_lookup_us", lookup * 1e6);
    figures.Add("ec_lookup_share", lookup / off);
    figures.Add("ec_hostile_save_off_us", hostileSaves[0] * 1e6);
    figures.Add("ec_hostile_us", hostileLookup * 1e6);
    std::printf("The 4 KiB save, six folders into a project with .editorconfig files at three of "
                "them (medians of %d rounds):\n",
                5 * repetitions);
    std::printf("setting 0: RewriteFile alone                 %8.3f ms\n", off * 1e3);
    std::printf("setting 1: the rules' lookup, then RewriteFile %6.3f ms\n", on * 1e3);
    std::printf("the lookup alone                             %8.3f ms\n", lookup * 1e3);
    std::printf("setting 1 / setting 0                        %8.3f\n", on / off);
    std::printf("(setting 0 + the lookup) / setting 0         %8.3f\n", (off + lookup) / off);
    std::printf("the lookup / setting 0                       %8.3f   (target 0.05)\n",
                lookup / off);
    std::printf("A file beside a %zu-byte hostile .editorconfig of sections with the matcher's "
                "worst globs (medians of %d rounds):\n",
                hostile.size(), repetitions);
    std::printf("its lookup                                   %8.3f ms\n", hostileLookup * 1e3);
    std::printf("the 4 KiB save with setting 0, in turn       %8.3f ms\n", hostileSaves[0] * 1e3);
    std::printf("lookup / save                                %8.3f\n\n",
                hostileLookup / hostileSaves[0]);
    return true;
}
