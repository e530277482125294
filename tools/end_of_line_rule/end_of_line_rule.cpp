// Says, for each path given, what the add-in's save does with the file by its project's rules,
// and which rule decided: the decision the save itself makes, with the settings as stored. For
// scripts/demo. Paths are read wide; the output is UTF-8, one line a path, its fields separated
// by tabs:
//
//     PATH  unix|windows|as saved|mode  VALUE  FILE  SECTION  editorconfig|git|mode  GIT  TRIM
//     FINAL
//
// VALUE, FILE and SECTION are the file's end_of_line and where it is set (empty where it has
// none); GIT is what Git said, each attribute or config line that took part as
// "RULE (FILE:LINE)", separated by "; " (empty where Git was not asked or said nothing). TRIM and
// FINAL are the file's trim_trailing_whitespace and insert_final_newline as
// "KEY = VALUE in [SECTION]", empty where it has none.

#include "host/end_of_line_rule.h"
#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"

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
    if (rule.source == eolwise::RuleSource::Dialog) {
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

const char* Source(const eolwise::EndOfLineRule& rule) {
    switch (rule.source) {
    case eolwise::RuleSource::EditorConfig:
        return "editorconfig";
    case eolwise::RuleSource::Git:
        return "git";
    default:
        return "mode";
    }
}

std::string GitReasons(const eolwise::EndOfLineRule& rule) {
    std::string text;
    for (const eolwise::git::GitReason& reason : rule.git.reasons) {
        text += (text.empty() ? "" : "; ") + reason.rule;
        text += reason.line == 0
                    ? std::string(" (Git's default)")
                    : " (" + Utf8(reason.file) + ":" + std::to_string(reason.line) + ")";
    }
    if (rule.git.judgeContent) {
        text += rule.contentIsText ? "; the content is text" : "; the content is not text";
    }
    return text;
}

std::string Setting(const eolwise::editorconfig::Property& property) {
    return property.name.empty()
               ? std::string()
               : property.name + " = " + property.value + " in [" + property.section + "]";
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        std::fprintf(stderr, "usage: end_of_line_rule PATH...\n");
        return 64;
    }
    eolwise::LoadEditorConfigSettingFromRegistry();
    eolwise::LoadGitAttributesSettingFromRegistry();
    const eolwise::RulesFollowed followed{eolwise::FollowEditorConfig,
                                          eolwise::FollowGitAttributes};
    for (int i = 1; i < count; ++i) {
        const std::wstring path = arguments[i];
        const eolwise::EndOfLineRule rule =
            eolwise::DecideEndOfLine(path, eolwise::LineEndingMode::Default, followed);
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", Utf8(path).c_str(), Outcome(rule),
                    rule.endOfLine.value.c_str(), Utf8(rule.endOfLine.file).c_str(),
                    rule.endOfLine.section.c_str(), Source(rule), GitReasons(rule).c_str(),
                    Setting(rule.trimProperty).c_str(), Setting(rule.finalNewlineProperty).c_str());
    }
    LocalFree(arguments);
    return 0;
}
