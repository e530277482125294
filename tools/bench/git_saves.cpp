#include "git_saves.h"

#include "convert/rewrite_file.h"
#include "framework/message_box.h"
#include "host/end_of_line_rule.h"

#include <windows.h>

#include <cstdio>
#include <functional>

namespace {

using eolwise::LineEndingMode;
using eolwise::RulesFollowed;

// The top's attributes, a folder halfway down and the document's own; the nearest sets lf, for
// a text file and for one that text=auto leaves to its content.
const struct {
    int level;
    const char* text;
} kAttributes[] = {
    {0, "* text=auto\n*.dsp text eol=crlf\n*.dsw text eol=crlf\n*.sh text eol=lf\n"
        "*.bmp binary\n*.ico binary\n[attr]project text eol=crlf\n*.mak project\n"},
    {3, "*.txt text eol=crlf\ndocs/** -diff\n*.c text\n*.h text\n"},
    {6, "*.txt text eol=lf\n*.log eol=lf\n"},
};

// Git's folder as `git init` leaves it, with Git for Windows' default autocrlf.
const struct {
    const char* name;
    const char* text;
} kGitFiles[] = {
    {"HEAD", "ref: refs/heads/main\n"},
    {"config", "[core]\n\trepositoryformatversion = 0\n\tfilemode = false\n\tbare = false\n"
               "\tlogallrefupdates = true\n\tsymlinks = false\n\tignorecase = true\n"
               "\tautocrlf = true\n"},
};

// Many patterns with the matcher's worst stars, long lines and deep macros, after which the
// last line still gives the file its lf.
std::string HostileAttributes() {
    std::string text;
    for (int k = 0; k < 64; ++k) {
        text += "[attr]m" + std::to_string(k + 1) + " m" + std::to_string(k) + " text\n";
    }
    for (int k = 0; text.size() < (1u << 20); ++k) {
        std::string pattern;
        for (int i = 0; i < 60; ++i) {
            pattern += (k % 2 == 0) ? "*a" : "**/?";
        }
        text += pattern + "b m64 eol=crlf\n";
    }
    return text + std::string(3000, 'x') + " text\n*.txt m64 eol=lf\n";
}

} // namespace

bool MeasureGitSaves(const std::string& folder, const std::vector<unsigned char>& text,
                     std::uint32_t expectedSize, int repetitions, Figures& figures) {
    framework::SetMessageBoxHandler(PrintMessage);
    const std::string top = folder + "\\repository";
    bool written = CreateDirectoryA(top.c_str(), nullptr) != FALSE;
    for (const char* sub : {"\\.git", "\\.git\\objects", "\\.git\\refs"}) {
        written = CreateDirectoryA((top + sub).c_str(), nullptr) != FALSE && written;
    }
    for (const auto& file : kGitFiles) {
        const std::string path = top + "\\.git\\" + file.name;
        written = WriteText(path, file.text) && written;
    }
    std::vector<std::string> levels = {top};
    for (int k = 1; k <= 6; ++k) {
        levels.push_back(levels.back() + "\\level" + std::to_string(k));
        written = CreateDirectoryA(levels.back().c_str(), nullptr) != FALSE && written;
    }
    for (const auto& attributes : kAttributes) {
        const std::string path = levels[attributes.level] + "\\.gitattributes";
        written = WriteText(path, attributes.text) && written;
    }
    // A repository's files and folders were made well before its saves; times of the last two
    // seconds are trusted for nothing, and the lookup reads their files anew, as it does the
    // hostile repository's, made after.
    Sleep(2500);
    const std::string hostileTop = folder + "\\hostile_repository";
    written = CreateDirectoryA(hostileTop.c_str(), nullptr) != FALSE && written;
    for (const char* sub : {"\\.git", "\\.git\\objects", "\\.git\\refs"}) {
        written = CreateDirectoryA((hostileTop + sub).c_str(), nullptr) != FALSE && written;
    }
    std::string hostileConfig = "[core]\n";
    while (hostileConfig.size() < (1u << 20)) {
        hostileConfig += "\tautocrlf = \"true; # \\t\" \\\n continued\n";
    }
    hostileConfig += "[include]\n";
    for (int k = 0; k < 100; ++k) {
        hostileConfig += "\tpath = config\n";
    }
    const std::string hostile = HostileAttributes();
    written = WriteText(hostileTop + "\\.git\\HEAD", "ref: refs/heads/main\n") &&
              WriteText(hostileTop + "\\.git\\config", hostileConfig) &&
              WriteText(hostileTop + "\\.gitattributes", hostile) && written;
    // rewrite.txt is text by its attributes; rewrite.log by its content, read once more.
    const std::string documents[] = {levels.back() + "\\rewrite.txt",
                                     levels.back() + "\\rewrite.log"};
    const std::string hostileDocumentName = hostileTop + "\\" + std::string(100, 'a') + ".txt";
    const std::wstring hostileDocument(hostileDocumentName.begin(), hostileDocumentName.end());
    if (!written) {
        std::fprintf(stderr, "cannot make the repository's folders and files\n");
        return false;
    }

    bool converted = true;
    bool decided = true;
    const auto prepare = [&] {
        for (const std::string& document : documents) {
            FILE* file = std::fopen(document.c_str(), "wb");
            written =
                file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
            written = file != nullptr && std::fclose(file) == 0 && written;
        }
    };
    // Either way the save looks up the .editorconfig rules, as it ships; the dialog's mode is
    // Unix with Git's rules off, Windows with them on, so that only Git's lf gives the same save.
    const auto save = [&](const std::string& document, LineEndingMode dialogMode,
                          RulesFollowed followed) {
        const std::wstring wide(document.begin(), document.end());
        const LineEndingMode mode = eolwise::DecideEndOfLine(wide, dialogMode, followed).mode;
        decided = mode == LineEndingMode::Unix && decided;
        PrintReport(
            eolwise::RewriteFile(document.c_str(), eolwise::SaveTransform{mode}, BenchPlace()));
        WIN32_FILE_ATTRIBUTE_DATA data;
        converted = GetFileAttributesExA(document.c_str(), GetFileExInfoStandard, &data) &&
                    data.nFileSizeHigh == 0 && data.nFileSizeLow == expectedSize && converted;
    };
    const RulesFollowed gitOff{true, false};
    const RulesFollowed gitOn{true, true};
    const std::vector<double> saves =
        MedianSecondsInTurn(5 * repetitions, prepare,
                            {[&] { save(documents[0], LineEndingMode::Unix, gitOff); },
                             [&] { save(documents[0], LineEndingMode::Windows, gitOn); },
                             [&] { save(documents[1], LineEndingMode::Unix, gitOff); },
                             [&] { save(documents[1], LineEndingMode::Windows, gitOn); },
                             [&] {
                                 const std::wstring wide(documents[0].begin(), documents[0].end());
                                 decided = eolwise::DecideEndOfLine(wide, LineEndingMode::Windows,
                                                                    RulesFollowed{false, true})
                                                   .mode == LineEndingMode::Unix &&
                                           decided;
                             }});
    const std::vector<double> hostileSaves = MedianSecondsInTurn(
        repetitions, prepare,
        {[&] { save(documents[0], LineEndingMode::Unix, gitOff); },
         [&] {
             const eolwise::EndOfLineRule rule = eolwise::DecideEndOfLine(
                 hostileDocument, LineEndingMode::Windows, RulesFollowed{false, true});
             decided = rule.source == eolwise::RuleSource::Git &&
                       rule.git.endings == eolwise::git::GitEndings::Lf && decided;
         }});
    for (const std::string& document : documents) {
        DeleteFileA(document.c_str());
    }
    if (!written || !converted || !decided) {
        std::fprintf(stderr, "Git's rules were not %s\n",
                     !decided ? "decided as written" : "followed by a converted save");
        return false;
    }
    const double off = saves[0];
    const double on = saves[1];
    const double lookup = saves[4];
    figures.Add("git_save_off_us", off * 1e6);
    figures.Add("git_save_on_us", on * 1e6);
    figures.Add("git_judged_save_off_us", saves[2] * 1e6);
    figures.Add("git_judged_save_on_us", saves[3] * 1e6);
    figures.Add("git_lookup_us", lookup * 1e6);
    figures.Add("git_hostile_us", hostileSaves[1] * 1e6);
    std::printf("The 4 KiB save, six folders into a Git repository with .gitattributes at three "
                "of them (medians of %d rounds):\n",
                5 * repetitions);
    std::printf("Git setting 0: end_of_line lookup, RewriteFile %6.3f ms\n", off * 1e3);
    std::printf("Git setting 1: both lookups, then RewriteFile %7.3f ms\n", on * 1e3);
    std::printf("Git's lookup alone                           %8.3f ms\n", lookup * 1e3);
    std::printf("setting 1 / setting 0                        %8.3f  (target: within 1.1)\n",
                on / off);
    std::printf("The same save of a file that text=auto leaves to its content, read once more:\n");
    std::printf("Git setting 0                                %8.3f ms\n", saves[2] * 1e3);
    std::printf("Git setting 1                                %8.3f ms\n", saves[3] * 1e3);
    std::printf("setting 1 / setting 0                        %8.3f\n", saves[3] / saves[2]);
    std::printf("A file beside a %zu-byte hostile .gitattributes and a config of %zu bytes that "
                "includes itself (medians of %d rounds):\n",
                hostile.size(), hostileConfig.size(), repetitions);
    std::printf("its lookup                                   %8.3f ms\n", hostileSaves[1] * 1e3);
    std::printf("the 4 KiB save with setting 0, in turn       %8.3f ms\n\n", hostileSaves[0] * 1e3);
    return true;
}
