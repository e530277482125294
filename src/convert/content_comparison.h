#pragma once

// Compares a file with the saved content that a temporary copy holds, as saved or as its
// conversion would be: tells whether the file holds it whole, only its beginning (a write that
// stopped part way), or something else.

#include "convert/line_ending_mode.h"

#include <windows.h>

namespace eolwise {

enum class Likeness {
    Same,
    // The same bytes as far as it goes, and then, up to its end and at most the content's
    // length, nothing or zeros
    Beginning,
    Different,
};

// Reads file from its start; the copy is opened by path. A read that fails counts as Different.
Likeness CompareWithCopy(HANDLE file, const char* copyPath, LineEndingMode conversion);

// Whether the file at path holds the same bytes as the copy. False when either can't be read.
bool HoldsTheCopy(const char* path, const char* copyPath);

} // namespace eolwise
