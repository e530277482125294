#pragma once

// Recovers from a rewrite that the death of its process, or a stop of the whole system, cut
// short: the note it left tells which document it was, where its copy is and how far it got. A
// document that holds only the beginning of what the rewrite was writing gets the saved content
// back; one that someone wrote since is left alone, and the user told where the saved content
// is. Only the add-in's own files are ever touched: a copy of its own naming, that is the very
// file the rewrite made. A note stays while the document can't be restored yet.

#include "framework/registry_value.h"

namespace eolwise {

// For the module's start or connection: recovers what the note at place and the notes in the
// temporary folder tell of, unless a rewrite runs right now (then they are its own). Never
// throws.
void RecoverInterruptedRewrite(const framework::RegistryValue& place) noexcept;

// The same, for a caller that holds the rewrite lock, before its own rewrite. A note that stays
// is told of at the start only. Throws std::bad_alloc.
void RecoverWithLockHeld(const framework::RegistryValue& place, bool atStart = false);

} // namespace eolwise
