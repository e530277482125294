#pragma once

#include <cstdint>

namespace eolwise {

// Appends input[0, n) to the written bytes of output, leaving out every run of spaces and tabs
// that directly precedes a CR or an LF, the blanks that end the written bytes included when input
// opens with a break; returns the count written. A run at the very end is kept: what follows it
// is not known here. output has room for written + n bytes, may hold anything past the count when
// done, and does not overlap input. Never fails or allocates.
std::uint32_t DropBlanksBeforeBreaks(const unsigned char* input, std::uint32_t n,
                                     unsigned char* output, std::uint32_t written);

// The implementations behind it, listed so that tests can run each: the scalar loop, and the one
// that needs a processor with SSE2 (see ProcessorHasSse2).
std::uint32_t DropBlanksBeforeBreaksScalar(const unsigned char* input, std::uint32_t n,
                                           unsigned char* output, std::uint32_t written);
std::uint32_t DropBlanksBeforeBreaksSse2(const unsigned char* input, std::uint32_t n,
                                         unsigned char* output, std::uint32_t written);

// Where in input[0, n) the first break that directly follows a blank lies (before being the byte
// before input[0], 0 for none), or n where no break does: the bytes up to there would be copied
// by DropBlanksBeforeBreaks as they are. Never fails or allocates.
std::uint32_t FindBreakAfterBlank(const unsigned char* input, std::uint32_t n,
                                  unsigned char before);
std::uint32_t FindBreakAfterBlankScalar(const unsigned char* input, std::uint32_t n,
                                        unsigned char before);
std::uint32_t FindBreakAfterBlankSse2(const unsigned char* input, std::uint32_t n,
                                      unsigned char before);

// Whether a byte is a blank (space or tab) or a line break's (CR or LF).
inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t';
}
inline bool IsBreak(unsigned char c) {
    return c == '\r' || c == '\n';
}

} // namespace eolwise
