#pragma once

#include <cstdint>

namespace eolwise {

// Both transforms take n input bytes and write to an output area of at least 2n bytes; they
// return the number of bytes written and touch nothing past it. They never fail or allocate.

// Drops every CR that directly precedes an LF; every other byte is kept, in order.
std::uint32_t ConvertToUnix(const unsigned char* input, std::uint32_t n, unsigned char* output);

// Puts a CR before every LF whose previous input byte is not a CR.
std::uint32_t ConvertToWindows(const unsigned char* input, std::uint32_t n, unsigned char* output);

} // namespace eolwise
