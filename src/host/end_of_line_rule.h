#pragma once

// How a project's .editorconfig files decide the line endings of one save.

#include "convert/line_ending_mode.h"
#include "editorconfig/property_lookup.h"

#include <string>

namespace eolwise {

struct EndOfLineRule {
    // The mode the save uses; Default leaves the file as saved.
    LineEndingMode mode = LineEndingMode::Default;
    // Whether the file's end_of_line decided, rather than the dialog's mode.
    bool decided = false;
    // The file's final end_of_line, where it has one (an empty name where not), deciding or not.
    editorconfig::Property endOfLine;
};

// The final end_of_line of the file at path (wide, as the host names it) decides: lf gives
// Unix, crlf Windows, and cr leaves the file as saved, since the transforms know no CR-only
// ending. unset, no key or another value leave dialogMode. Throws only std::bad_alloc.
EndOfLineRule DecideEndOfLine(const std::wstring& path, LineEndingMode dialogMode);

} // namespace eolwise
