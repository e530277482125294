#pragma once

// Where a piece goes in memory taken for pieces: one byte in front of it holds a CR, for a CR
// held back from the piece before, and the piece starts on a cache line (on one processor
// measured, reads into a buffer a few bytes into a page took five times as long).

#include <cstddef>
#include <cstdint>

namespace eolwise {

// What memory taken for pieces needs beyond its areas: the CR's place and the alignment.
constexpr std::size_t kPieceMemoryExtra = 64;

// The piece's place in memory of at least kPieceMemoryExtra bytes more than the areas that follow
// it, with the CR in front of it.
inline unsigned char* PlacePiece(unsigned char* memory) {
    constexpr std::uintptr_t kLine = 64;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory) + 1;
    unsigned char* const piece = memory + 1 + ((kLine - start % kLine) % kLine);
    piece[-1] = '\r';
    return piece;
}

} // namespace eolwise
