// The SSE2 form of DropBlanksBeforeBreaks, compiled for SSE2 alone and run only after CPUID says
// so, as the transforms' are.
#include "convert/blanks_before_breaks.h"

#include "convert/sse2_blocks.h"

namespace eolwise {

namespace {

using sse2::kBlock;
using sse2::Load;
using sse2::Splat;
using sse2::Store;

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

// The group of two blocks at in, already stored at output + j, holds such breaks: each takes
// back the blanks before it, and the group's bytes from it on are stored again where those
// began. Those stores reach 32 bytes past the break and the loads as far past the group's start.
// Out of line, so that the block loop keeps its registers. Returns where the output stands.
EOLWISE_SSE2 __attribute__((noinline)) std::uint32_t
TakeBackBlanks(const unsigned char* in, unsigned breaks, unsigned char* output, std::uint32_t j) {
    std::uint32_t from = 0;
    for (; breaks != 0; breaks &= breaks - 1) {
        const auto p = static_cast<std::uint32_t>(__builtin_ctz(breaks));
        j += p - from;
        while (j > 0 && IsBlank(output[j - 1])) {
            --j;
        }
        Store(output + j, Load(in + p));
        Store(output + j + kBlock, Load(in + p + kBlock));
        from = p;
    }
    return j + 2 * kBlock - from;
}

} // namespace

// Two blocks at a time are stored where the output stands, and go on from there unless they
// hold a break after a blank. Blocks run while 64 input bytes remain, so that the loads of a
// group with such breaks stay inside the input, and its stores below written + n.
EOLWISE_SSE2 std::uint32_t DropBlanksBeforeBreaksSse2(const unsigned char* input, std::uint32_t n,
                                                      unsigned char* output,
                                                      std::uint32_t written) {
    std::uint32_t j = written;
    if (n == 0) {
        return j;
    }
    // The byte before the first is the last one written.
    if (IsBreak(input[0])) {
        while (j > 0 && IsBlank(output[j - 1])) {
            --j;
        }
    }
    output[j++] = input[0];
    const Splats s = {Splat('\r'), Splat('\n'), Splat(' '), Splat('\t')};
    std::uint32_t i = 1;
    while (n - i >= 4 * kBlock) {
        const __m128i a = Load(input + i);
        const __m128i b = Load(input + i + kBlock);
        const unsigned breaks = BreaksAfterBlanks(input + i, a, s) |
                                BreaksAfterBlanks(input + i + kBlock, b, s) << kBlock;
        Store(output + j, a);
        Store(output + j + kBlock, b);
        j = breaks == 0 ? j + 2 * kBlock : TakeBackBlanks(input + i, breaks, output, j);
        i += 2 * kBlock;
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

// Four blocks at a time are looked at; the first one with such a break says where.
EOLWISE_SSE2 std::uint32_t FindBreakAfterBlankSse2(const unsigned char* input, std::uint32_t n,
                                                   unsigned char before) {
    if (n == 0) {
        return 0;
    }
    if (IsBreak(input[0]) && IsBlank(before)) {
        return 0;
    }
    const Splats s = {Splat('\r'), Splat('\n'), Splat(' '), Splat('\t')};
    std::uint32_t i = 1;
    while (n - i >= 4 * kBlock) {
        const unsigned a = BreaksAfterBlanks(input + i, Load(input + i), s);
        const unsigned b = BreaksAfterBlanks(input + i + kBlock, Load(input + i + kBlock), s);
        const unsigned c =
            BreaksAfterBlanks(input + i + 2 * kBlock, Load(input + i + 2 * kBlock), s);
        const unsigned d =
            BreaksAfterBlanks(input + i + 3 * kBlock, Load(input + i + 3 * kBlock), s);
        if ((a | b | c | d) != 0) {
            const std::uint64_t low = a | b << kBlock;
            const std::uint64_t high = c | d << kBlock;
            const std::uint64_t all = low | high << 2 * kBlock;
            return i + static_cast<std::uint32_t>(__builtin_ctzll(all));
        }
        i += 4 * kBlock;
    }
    return i + FindBreakAfterBlankScalar(input + i, n - i, input[i - 1]);
}

} // namespace eolwise
