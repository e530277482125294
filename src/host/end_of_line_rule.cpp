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

bool DecideByEditorConfig(const std::wstring& path, EndOfLineRule* rule) {
    const editorconfig::LookupResult found = editorconfig::LookUp(path);
    const editorconfig::Property* endOfLine = editorconfig::FindProperty(found, "end_of_line");
    if (endOfLine == nullptr) {
        return false;
    }
    rule->endOfLine = *endOfLine;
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
