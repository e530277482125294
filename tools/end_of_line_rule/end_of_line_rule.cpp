// Says, for each path given, what the add-in's save does with the file by its project's
// .editorconfig files, and which file and section decided: the decision the save itself makes.
// For scripts/demo. Paths are read wide; the output is UTF-8, one line a path, its fields
// separated by tabs (the last three empty where the file has no end_of_line):
//
//     PATH  unix|windows|as saved|mode  VALUE  FILE  SECTION

#include "host/end_of_line_rule.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
    return bytes;
}

const char* Outcome(const eolwise::EndOfLineRule& rule) {
    if (!rule.decided) {
        return "mode";
    }
    switch (rule.mode) {
    case eolwise::LineEndingMode::Unix:
        return "unix";
    case eolwise::LineEndingMode::Windows:
        return "windows";
    default:
        return "as saved";
    }
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        std::fprintf(stderr, "usage: end_of_line_rule PATH...\n");
        return 64;
    }
    for (int i = 1; i < count; ++i) {
        const std::wstring path = arguments[i];
        const eolwise::EndOfLineRule rule =
            eolwise::DecideEndOfLine(path, eolwise::LineEndingMode::Default);
        std::printf("%s\t%s\t%s\t%s\t%s\n", Utf8(path).c_str(), Outcome(rule),
                    rule.endOfLine.value.c_str(), Utf8(rule.endOfLine.file).c_str(),
                    rule.endOfLine.section.c_str());
    }
    LocalFree(arguments);
    return 0;
}
