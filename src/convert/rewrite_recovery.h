#pragma once

// Recovers from saves that the death of their process, or a stop of the whole system, cut
// short, as rewrite_file.h lists the states they leave: the journal tells which document it
// was, what it was saved with and how it was to come out. A document that holds what the save
// can have left gets the saved content back; one that someone wrote since is left alone, and
// the user told where the saved content is. Only journals in the journal folder, or beside a
// document where a pointer names them, are read; only those the user owns are believed, and only
// a document on a local disk is opened. A journal stays while its document can't be restored yet.

#include "convert/journal_place.h"
#include "convert/save_report.h"

namespace eolwise {

// For the module's start: the journals, then the notes of versions before journals, and what
// the user is to be told of them. A journal that a running save holds is its own. Never throws.
SaveReport RecoverInterruptedSaves(const JournalPlace& place) noexcept;

// The journals alone, for a save that found its document's lock abandoned: a journal that
// stays is told of at the start only. Throws std::bad_alloc.
void RecoverJournals(const JournalPlace& place, bool atStart, SaveReport& report);

} // namespace eolwise
