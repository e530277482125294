// Compiled for SSE2 alone, like the transforms' SSE2 forms; runs only after CPUID says so.
#include "convert/nul_search.h"

#include "convert/sse2_blocks.h"

namespace eolwise {

namespace {

using sse2::Load;

EOLWISE_SSE2 inline bool HasZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0;
}

} // namespace

// Four blocks a round folded into one test by their bytewise minimum, then single blocks, then
// the last 16 bytes once more, overlapping what was seen rather than reading past the end.
EOLWISE_SSE2 bool ContainsNulSse2(const unsigned char* bytes, std::uint32_t n) {
    if (n < 16) {
        return ContainsNulScalar(bytes, n);
    }
    std::uint32_t i = 0;
    for (; n - i >= 64; i += 64) {
        const __m128i low = _mm_min_epu8(Load(bytes + i), Load(bytes + i + 16));
        const __m128i high = _mm_min_epu8(Load(bytes + i + 32), Load(bytes + i + 48));
        if (HasZero(_mm_min_epu8(low, high))) {
            return true;
        }
    }
    for (; n - i >= 16; i += 16) {
        if (HasZero(Load(bytes + i))) {
            return true;
        }
    }
    return i != n && HasZero(Load(bytes + n - 16));
}

} // namespace eolwise
