#pragma once

// How the project's rules decide what one save does: its line endings by a file's .editorconfig
// end_of_line first (the editor's own convention), then Git's (its attributes and config, as its
// checkout would give the file on Windows), then the dialog's mode; its trailing blanks and final
// line break by the file's .editorconfig alone, whichever decided the endings.

#include "convert/line_ending_mode.h"
#include "convert/save_transform.h"
#include "editorconfig/property_lookup.h"
#include "git/endings_decision.h"

#include <string>

namespace eolwise {

enum class RuleSource {
    Dialog,       // neither rule said anything: the dialog's mode
    EditorConfig, // the file's end_of_line
    Git,          // Git's attributes or config
};

struct EndOfLineRule {
    // The mode the save uses; Default leaves the file as saved.
    LineEndingMode mode = LineEndingMode::Default;
    // Whether the file's end_of_line decided, rather than Git or the dialog's mode.
    bool decided = false;
    RuleSource source = RuleSource::Dialog;
    // The file's final end_of_line, where it has one (an empty name where not), deciding or not.
    editorconfig::Property endOfLine;
    // Git's answer, where it was asked (end_of_line did not decide); and, where that answer
    // hangs on the content, whether the saved file is text by Git's rule.
    git::GitDecision git;
    bool contentIsText = false;
    // From the same .editorconfig lookup: trim_trailing_whitespace = true trims, and
    // insert_final_newline = true inserts the final break, false removes it; each property as
    // found (an empty name where the file has none).
    bool trimTrailingWhitespace = false;
    FinalNewline finalNewline = FinalNewline::Leave;
    editorconfig::Property trimProperty;
    editorconfig::Property finalNewlineProperty;

    SaveTransform Transform() const { return {mode, trimTrailingWhitespace, finalNewline}; }
};

// Which rules a save follows: each is a setting of its own.
struct RulesFollowed {
    bool editorConfig = true;
    bool git = true;

    bool Any() const { return editorConfig || git; }
};

// The final end_of_line of the file at path (wide, as the host names it) decides: lf gives
// Unix, crlf Windows, and cr leaves the file as saved, since the transforms know no CR-only
// ending. unset, no key or another value leave Git to decide, where followed: CR LF gives
// Windows, LF Unix, Git's "leave it" the file as saved; where Git's answer hangs on the content
// (text=auto), the saved file is read once and judged by Git's rule, content that is not text
// being left as saved. Where neither decides, dialogMode. Throws only std::bad_alloc.
EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode,
                              RulesFollowed followed);

// The same with the .editorconfig rules alone.
EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode);

} // namespace eolwise
