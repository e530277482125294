#pragma once

#include <cstdint>

namespace eolwise {

// Copies input[0, n) to output, leaving out every run of spaces and tabs that directly precedes a
// CR or an LF; returns the count written. A run at the very end is kept: what follows it is not
// known here. output may be input itself (the bytes close up in place); otherwise the two must
// not overlap, and output has room for n bytes. Never fails or allocates.
std::uint32_t DropBlanksBeforeBreaks(const unsigned char* input, std::uint32_t n,
                                     unsigned char* output);

// The implementations behind it, listed so that tests and the benchmark can run each: the scalar
// loop, and the one that needs a processor with SSE2 (see ProcessorHasSse2).
std::uint32_t DropBlanksBeforeBreaksScalar(const unsigned char* input, std::uint32_t n,
                                           unsigned char* output);
std::uint32_t DropBlanksBeforeBreaksSse2(const unsigned char* input, std::uint32_t n,
                                         unsigned char* output);

// Whether a byte is a blank (space or tab) or a line break's (CR or LF).
inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t';
}
inline bool IsBreak(unsigned char c) {
    return c == '\r' || c == '\n';
}

} // namespace eolwise
