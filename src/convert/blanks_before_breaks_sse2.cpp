// The SSE2 form of DropBlanksBeforeBreaks, compiled for SSE2 alone and run only after CPUID says
// so, as the transforms' are.
#include "convert/blanks_before_breaks.h"

#include <emmintrin.h>

#define EOLWISE_SSE2 __attribute__((target("sse2")))

namespace eolwise {

namespace {

constexpr std::uint32_t kBlock = 16;

EOLWISE_SSE2 inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

EOLWISE_SSE2 inline __m128i Splat(unsigned char c) {
    return _mm_set1_epi8(static_cast<char>(c));
}

// The bytes of the block v, loaded from in, that are a break right after a blank, one bit each.
struct Splats {
    __m128i cr;
    __m128i lf;
    __m128i space;
    __m128i tab;
};

EOLWISE_SSE2 __attribute__((always_inline)) inline unsigned
BreaksAfterBlanks(const unsigned char* in, __m128i v, const Splats& s) {
    const __m128i before = Load(in - 1);
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, s.cr), _mm_cmpeq_epi8(v, s.lf));
    const __m128i blanks =
        _mm_or_si128(_mm_cmpeq_epi8(before, s.space), _mm_cmpeq_epi8(before, s.tab));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(breaks, blanks)));
}

// A block with such breaks, a byte at a time: each takes back the blanks written before it.
// Out of line, so that the block loop keeps its registers.
__attribute__((noinline)) std::uint32_t BlockWithBreaks(const unsigned char* in, unsigned breaks,
                                                        unsigned char* output, std::uint32_t j) {
    for (std::uint32_t k = 0; k < kBlock; ++k) {
        if ((breaks >> k & 1) != 0) {
            while (j > 0 && IsBlank(output[j - 1])) {
                --j;
            }
        }
        output[j++] = in[k];
    }
    return j;
}

} // namespace

// Until the first break after a blank nothing moves, so blocks are only looked at (and copied
// when the output is elsewhere). From there on, each block is stored where the output stands.
// In place, that store ends at least one byte short of the block's last input byte, which the
// next block reads as the byte before it.
EOLWISE_SSE2 std::uint32_t DropBlanksBeforeBreaksSse2(const unsigned char* input, std::uint32_t n,
                                                      unsigned char* output) {
    if (n == 0) {
        return 0;
    }
    const Splats s = {Splat('\r'), Splat('\n'), Splat(' '), Splat('\t')};
    const bool inPlace = input == output;
    output[0] = input[0];
    std::uint32_t i = 1;
    while (n - i >= 2 * kBlock) {
        const __m128i a = Load(input + i);
        const __m128i b = Load(input + i + kBlock);
        if ((BreaksAfterBlanks(input + i, a, s) | BreaksAfterBlanks(input + i + kBlock, b, s)) !=
            0) {
            break;
        }
        if (!inPlace) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i + kBlock), b);
        }
        i += 2 * kBlock;
    }
    std::uint32_t j = i;
    while (n - i >= kBlock) {
        const __m128i v = Load(input + i);
        const unsigned breaks = BreaksAfterBlanks(input + i, v, s);
        if (breaks == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + j), v);
            j += kBlock;
        } else {
            j = BlockWithBreaks(input + i, breaks, output, j);
        }
        i += kBlock;
    }
    unsigned char before = input[i - 1];
    for (; i < n; ++i) {
        const unsigned char c = input[i];
        if (IsBreak(c) && IsBlank(before)) {
            while (j > 0 && IsBlank(output[j - 1])) {
                --j;
            }
        }
        output[j++] = c;
        before = c;
    }
    return j;
}

} // namespace eolwise
