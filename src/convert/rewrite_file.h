#pragma once

#include "convert/line_ending_mode.h"
#include "framework/registry_value.h"

#include <cstdint>

namespace eolwise {

// Bytes of saved content that a rewrite holds in memory at a time.
constexpr std::uint32_t kPieceSize = 1u << 20;

// Rewrites the file at documentPath with the line endings of mode, in place: the very file (through
// a link, its target) is held from its copy to its end and written through the same handle, so
// it keeps its index, links, streams, owner, rights, attributes and name. A private copy, on the
// disk before the document is touched, puts the saved content back if anything fails then.
// Failures are shown to the user, never returned or thrown. Binary content and Default are left
// as saved. One rewrite runs at a time, and a note at record (or in the temporary folder) tells
// the next one, or the module's next start, of a rewrite that did not end.
// Tests pass a small pieceSize (1 to 2^30) to make many pieces of a small file.
void RewriteFile(const char* documentPath, LineEndingMode mode,
                 const framework::RegistryValue& record,
                 std::uint32_t pieceSize = kPieceSize) noexcept;

} // namespace eolwise
