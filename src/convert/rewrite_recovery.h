#pragma once

// Recovers from a rewrite that the death of its process interrupted: the note it left tells
// which document it was and where its saved content is. A document that is missing, or holds
// only the beginning of what the rewrite was writing, gets the saved content back; one that
// someone wrote since is left alone. Either way the user is told once, and the note goes.

#include "framework/registry_value.h"

namespace eolwise {

// For the module's start or connection: recovers what a note at place tells of, unless a
// rewrite runs right now (then the note is its own). Never throws.
void RecoverInterruptedRewrite(const framework::RegistryValue& place) noexcept;

// The same, for a caller that holds the rewrite lock. Throws std::bad_alloc.
void RecoverWithLockHeld(const framework::RegistryValue& place);

} // namespace eolwise
