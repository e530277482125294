#pragma once

#include <cstdint>
#include <vector>

namespace eolwise {

// The implementations behind ConvertToUnix and ConvertToWindows, each with the same contract as
// those two (and input and output must not overlap). They are listed here so that tests and the
// benchmark can run every one of them on the same cases.

using Transform = std::uint32_t (*)(const unsigned char* input, std::uint32_t n,
                                    unsigned char* output);

std::uint32_t ConvertToUnixScalar(const unsigned char* input, std::uint32_t n,
                                  unsigned char* output);
std::uint32_t ConvertToWindowsScalar(const unsigned char* input, std::uint32_t n,
                                     unsigned char* output);

// Need a processor with SSE2 (see ProcessorHasSse2).
std::uint32_t ConvertToUnixSse2(const unsigned char* input, std::uint32_t n, unsigned char* output);
std::uint32_t ConvertToWindowsSse2(const unsigned char* input, std::uint32_t n,
                                   unsigned char* output);

// Need a processor with SSSE3 (see ProcessorHasSsse3).
std::uint32_t ConvertToUnixSsse3(const unsigned char* input, std::uint32_t n,
                                 unsigned char* output);
std::uint32_t ConvertToWindowsSsse3(const unsigned char* input, std::uint32_t n,
                                    unsigned char* output);

// The same with POPCNT; need a processor with both (see ProcessorHasSsse3Popcnt).
std::uint32_t ConvertToUnixSsse3Popcnt(const unsigned char* input, std::uint32_t n,
                                       unsigned char* output);
std::uint32_t ConvertToWindowsSsse3Popcnt(const unsigned char* input, std::uint32_t n,
                                          unsigned char* output);

struct TransformVariant {
    const char* name;
    Transform toUnix;
    Transform toWindows;
};

// The variants this processor can run, the scalar loops first and the one that ConvertToUnix
// and ConvertToWindows use last.
std::vector<TransformVariant> TransformVariants();

} // namespace eolwise
