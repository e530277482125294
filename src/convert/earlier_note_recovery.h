#pragma once

// Recovers what a note of a version before journals tells of: the registry's, and those in the
// temporary folder, under the checks those versions' recovery made, and only where the note and
// its copy are the user's own and every path names a file on a local disk. The temporary folder
// is looked through once for each folder it has been, at a start: a folder of thousands of
// files costs no start after that.

#include "convert/journal_place.h"
#include "convert/save_report.h"

namespace eolwise {

// A note that stays is told of at the start only. Throws std::bad_alloc.
void RecoverEarlierNotes(const JournalPlace& place, bool atStart, SaveReport& report);

} // namespace eolwise
