#pragma once

// Compares a document with the saved content that a journal (or, from versions before journals,
// a copy) holds, as saved and as the save's transform makes it.

#include "convert/journal.h"
#include "convert/line_ending_mode.h"
#include "framework/file.h"

#include <windows.h>

namespace eolwise {

enum class Mixture {
    Saved,     // the saved content, whole: the document was not touched
    Converted, // the transform's output, whole: every write of the save was done
    // Each byte the saved content's or the output's at its place, zeros past the saved end, and
    // a length of either: what a save that stopped part way can have left
    Mixed,
    Other, // anything else: written since by someone
};

// Reads the document from its start; the journal's content from its start, twice (journal and
// again, a second handle on it). Raises the file exception of a failed read; std::bad_alloc.
Mixture CompareWithJournal(framework::File& document, framework::File& journal,
                           framework::File& again, const JournalRecord& record);

enum class Likeness {
    Same,
    // The same bytes as far as it goes, and then, up to its end and at most the content's
    // length, nothing or zeros
    Beginning,
    Different,
};

// For a copy of versions before journals, which cut the document to nothing and then wrote it:
// reads file from its start; the copy is opened by path. A read that fails counts as Different.
Likeness CompareWithCopy(HANDLE file, const char* copyPath, LineEndingMode conversion);

// Whether the file at path holds the same bytes as the copy. False when either can't be read.
bool HoldsTheCopy(const char* path, const char* copyPath);

} // namespace eolwise
