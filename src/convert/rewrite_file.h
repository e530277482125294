#pragma once

#include "convert/line_ending_mode.h"

#include <cstdint>

namespace eolwise {

// Bytes of saved content that a rewrite holds in memory at a time.
constexpr std::uint32_t kPieceSize = 1u << 20;

// Rewrites the file at documentPath with the line endings of mode, through a temporary copy
// that puts the saved content back if anything fails once the file has been touched. Failures
// are shown to the user, never returned or thrown. Binary content and Default are left as saved.
// Tests pass a small pieceSize (1 to 2^30) to make many pieces of a small file.
void RewriteFile(const char* documentPath, LineEndingMode mode,
                 std::uint32_t pieceSize = kPieceSize) noexcept;

} // namespace eolwise
