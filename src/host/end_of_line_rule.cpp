#include "host/end_of_line_rule.h"

#include "git/text_content.h"

namespace eolwise {

namespace {

// The core gives this key's value lowercased.
const struct {
    const char* value;
    LineEndingMode mode;
} kEndOfLineModes[] = {
    {"lf", LineEndingMode::Unix},
    {"crlf", LineEndingMode::Windows},
    {"cr", LineEndingMode::Default},
};

// Keeps a property that the file has, as found.
const editorconfig::Property* Keep(const editorconfig::LookupResult& found, const char* name,
                                   editorconfig::Property* kept) {
    const editorconfig::Property* property = editorconfig::FindProperty(found, name);
    if (property != nullptr) {
        *kept = *property;
    }
    return property;
}

// The one lookup of a save: whether end_of_line decided, and the trimming and final line break,
// which apply whatever decides.
bool DecideByEditorConfig(const std::wstring& path, EndOfLineRule* rule) {
    const editorconfig::LookupResult found = editorconfig::LookUp(path);
    if (const auto* trim = Keep(found, "trim_trailing_whitespace", &rule->trimProperty)) {
        rule->trimTrailingWhitespace = trim->value == "true";
    }
    if (const auto* final = Keep(found, "insert_final_newline", &rule->finalNewlineProperty)) {
        rule->finalNewline = final->value == "true"    ? FinalNewline::Insert
                             : final->value == "false" ? FinalNewline::Remove
                                                       : FinalNewline::Leave;
    }
    const editorconfig::Property* endOfLine = Keep(found, "end_of_line", &rule->endOfLine);
    if (endOfLine == nullptr) {
        return false;
    }
    for (const auto& entry : kEndOfLineModes) {
        if (endOfLine->value == entry.value) {
            rule->mode = entry.mode;
            rule->decided = true;
            rule->source = RuleSource::EditorConfig;
        }
    }
    return rule->decided;
}

void DecideByGit(const std::wstring& path, EndOfLineRule* rule) {
    rule->git = git::DecideEndings(path);
    if (rule->git.endings == git::GitEndings::NothingToSay) {
        return;
    }
    rule->source = RuleSource::Git;
    if (rule->git.judgeContent) {
        rule->contentIsText = git::IsTextFile(path.c_str());
        if (!rule->contentIsText) {
            rule->mode = LineEndingMode::Default;
            return;
        }
    }
    switch (rule->git.endings) {
    case git::GitEndings::CrLf:
        rule->mode = LineEndingMode::Windows;
        break;
    case git::GitEndings::Lf:
        rule->mode = LineEndingMode::Unix;
        break;
    default:
        rule->mode = LineEndingMode::Default;
        break;
    }
}

} // namespace

EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode,
                              RulesFollowed followed) {
    EndOfLineRule rule;
    rule.mode = dialogMode;
    if (followed.editorConfig && DecideByEditorConfig(path, &rule)) {
        return rule;
    }
    if (followed.git) {
        DecideByGit(path, &rule);
    }
    return rule;
}

EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode) {
    return DecideEndOfLine(path, dialogMode, RulesFollowed{true, false});
}

} // namespace eolwise
