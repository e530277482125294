#include "convert/nul_search.h"

#include "convert/processor_features.h"

#include <cstring>

namespace eolwise {

namespace {

// Exact: non-zero if and only if one of the word's four bytes is zero.
inline std::uint32_t ZeroByteIn(std::uint32_t word) {
    return (word - 0x01010101u) & ~word & 0x80808080u;
}

} // namespace

bool ContainsNul(const unsigned char* bytes, std::uint32_t n) {
    return ProcessorHasSse2() ? ContainsNulSse2(bytes, n) : ContainsNulScalar(bytes, n);
}

bool ContainsNulScalar(const unsigned char* bytes, std::uint32_t n) {
    std::uint32_t i = 0;
    // Sixteen bytes a round, one branch for all of them.
    for (; n - i >= 16; i += 16) {
        std::uint32_t words[4];
        std::memcpy(words, bytes + i, sizeof words);
        if ((ZeroByteIn(words[0]) | ZeroByteIn(words[1]) | ZeroByteIn(words[2]) |
             ZeroByteIn(words[3])) != 0) {
            return true;
        }
    }
    for (; i < n; ++i) {
        if (bytes[i] == 0) {
            return true;
        }
    }
    return false;
}

} // namespace eolwise
