#pragma once

#include "convert/line_ending_mode.h"
#include "framework/registry_value.h"

#include <cstdint>

namespace eolwise {

// Bytes of saved content that a rewrite holds in memory at a time.
constexpr std::uint32_t kPieceSize = 1u << 20;

// Rewrites the file at documentPath with the line endings of mode, through a temporary copy
// that puts the saved content back if anything fails once the file has been touched. Failures
// are shown to the user, never returned or thrown. Binary content and Default are left as saved.
// The file keeps its rights, attributes and name; one rewrite runs at a time, and a note at
// record tells the next one, or the module's next start, of a rewrite its process left unended.
// Tests pass a small pieceSize (1 to 2^30) to make many pieces of a small file.
void RewriteFile(const char* documentPath, LineEndingMode mode,
                 const framework::RegistryValue& record,
                 std::uint32_t pieceSize = kPieceSize) noexcept;

} // namespace eolwise
