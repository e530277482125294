/*
 * Chooses the line ending mode for one path: the dialog's mode is the starting value, and a
 * recognised end_of_line replaces it.
 */
#include "host/end_of_line_rule.h"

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

} // namespace

EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode) {
    EndOfLineRule rule;
    rule.mode = dialogMode;
    const editorconfig::LookupResult found = editorconfig::LookUp(path);
    const editorconfig::Property* endOfLine = editorconfig::FindProperty(found, "end_of_line");
    if (endOfLine == nullptr) {
        return rule;
    }
    // Recorded before the value is matched, so an unknown value still reaches the caller while
    // mode and decided stay unchanged.
    rule.endOfLine = *endOfLine;
    for (const auto& entry : kEndOfLineModes) {
        if (endOfLine->value == entry.value) {
            rule.mode = entry.mode;
            rule.decided = true;
        }
    }
    return rule;
}

} // namespace eolwise
