#pragma once

#include <cstdint>

namespace eolwise {

// Whether any of the n bytes is NUL. Runs at memory speed where the processor has SSE2; reads
// nothing past the n bytes.
bool ContainsNul(const unsigned char* bytes, std::uint32_t n);

// The implementations behind it, for tests and the benchmark. The SSE2 one needs a processor
// with SSE2 (ProcessorHasSse2).
bool ContainsNulScalar(const unsigned char* bytes, std::uint32_t n);
bool ContainsNulSse2(const unsigned char* bytes, std::uint32_t n);

} // namespace eolwise
