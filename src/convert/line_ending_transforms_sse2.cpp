// SSE2 forms of the transforms. The rest of the product runs on any i686, so only these
// functions are compiled for SSE2, and they run only after CPUID says so.
#include "convert/line_ending_variants.h"

#include "convert/sse2_blocks.h"

namespace eolwise {

namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
using sse2::kBlock;
using sse2::Load;
using sse2::Splat;
using sse2::Store;

// A block's output when it holds two or more CR LF pairs; out is where that output starts and
// already holds the block with its first CR dropped. Each further CR is dropped the same way, by
// storing the input after it one place further back. Out of line, so that the common path keeps
// its registers. Returns the length.
EOLWISE_SSE2 __attribute__((noinline)) unsigned
UnixBlockWithMany(const unsigned char* in, unsigned drops, unsigned char* out) {
    unsigned dropped = 1;
    for (drops &= drops - 1; drops != 0; drops &= drops - 1) {
        const unsigned p = static_cast<unsigned>(__builtin_ctz(drops));
        Store(out + p - dropped, Load(in + p + 1));
        ++dropped;
    }
    return kBlock - dropped;
}

// The same for a block with two or more LFs that need a CR. A block of sixteen such LFs (a run of
// empty lines) is interleaved with CRs in two stores; otherwise each further CR is stored, then
// the input from its LF on one place further on.
EOLWISE_SSE2 __attribute__((noinline)) unsigned
WindowsBlockWithMany(const unsigned char* in, unsigned inserts, unsigned char* out) {
    if (inserts == (1u << kBlock) - 1) {
        const __m128i cr = Splat(CR);
        const __m128i v = Load(in);
        Store(out, _mm_unpacklo_epi8(cr, v));
        Store(out + kBlock, _mm_unpackhi_epi8(cr, v));
        return 2 * kBlock;
    }
    unsigned inserted = 1;
    for (inserts &= inserts - 1; inserts != 0; inserts &= inserts - 1) {
        const unsigned p = static_cast<unsigned>(__builtin_ctz(inserts));
        out[p + inserted] = CR;
        ++inserted;
        Store(out + p + inserted, Load(in + p));
    }
    return kBlock + inserted;
}

// One block of ConvertToUnix: the block is stored whole, then, without a branch, the input after
// its first dropped CR one place further back (or, with none, the block once more). Those stores
// reach up to 16 bytes past the block's output and the loads up to 32 bytes past its start.
// Returns the length of the block's output.
EOLWISE_SSE2 __attribute__((always_inline)) inline unsigned
UnixBlock(const unsigned char* in, unsigned char* out, __m128i cr, __m128i lf) {
    const __m128i v = Load(in);
    const unsigned drops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(Load(in + 1), lf))));
    const unsigned any = drops != 0;
    const unsigned first = static_cast<unsigned>(__builtin_ctz(drops | 1u << kBlock)) & -any;
    const __m128i after = Load(in + first + any);
    Store(out, v);
    Store(out + first, after);
    if ((drops & (drops - 1)) != 0) {
        return UnixBlockWithMany(in, drops, out);
    }
    return kBlock - any;
}

// One block of ConvertToWindows, the same way: the block, then a CR and the input from the first
// LF that needs one, one place further on. Whether the byte before the block is a CR comes from
// the previous block's comparison (crs, which is then set to this block's): loading that byte
// again would come just behind the previous block's stores, which the processor may take for a
// dependence when input and output lie alike within their pages. The stores reach up to 15 bytes
// past the block's output and the loads up to 31 bytes past its start.
EOLWISE_SSE2 __attribute__((always_inline)) inline unsigned
WindowsBlock(const unsigned char* in, unsigned char* out, __m128i cr, __m128i lf, __m128i& crs) {
    const __m128i v = Load(in);
    const __m128i here = _mm_cmpeq_epi8(v, cr);
    const __m128i before = _mm_or_si128(_mm_slli_si128(here, 1), _mm_srli_si128(crs, 15));
    crs = here;
    const unsigned inserts =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(before, _mm_cmpeq_epi8(v, lf))));
    const unsigned any = inserts != 0;
    const unsigned first = static_cast<unsigned>(__builtin_ctz(inserts | 1u << kBlock)) & -any;
    const __m128i from = Load(in + first);
    Store(out, v);
    out[first] = CR;
    Store(out + first + any, from);
    if ((inserts & (inserts - 1)) != 0) {
        return WindowsBlockWithMany(in, inserts, out);
    }
    return kBlock + any;
}

} // namespace

// Blocks run while 48 input bytes remain: the 31 or more bytes after a block give at least 16
// bytes of output, which keeps every store of the block below the final count. The scalar loop
// does the rest.
EOLWISE_SSE2 std::uint32_t ConvertToUnixSse2(const unsigned char* input, std::uint32_t n,
                                             unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 4 * kBlock) {
        j += UnixBlock(input + i, output + j, cr, lf);
        j += UnixBlock(input + i + kBlock, output + j, cr, lf);
        i += 2 * kBlock;
    }
    if (n - i >= 3 * kBlock) {
        j += UnixBlock(input + i, output + j, cr, lf);
        i += kBlock;
    }
    // Whether a CR at the block's end was dropped was decided with the byte after it, so the
    // scalar rule picks up cleanly here.
    return j + ConvertToUnixScalar(input + i, n - i, output + j);
}

// Blocks run while 32 input bytes remain: the 16 or more bytes after a block keep its stores
// below the final count.
EOLWISE_SSE2 std::uint32_t ConvertToWindowsSse2(const unsigned char* input, std::uint32_t n,
                                                unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    __m128i crs = _mm_setzero_si128();
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 3 * kBlock) {
        j += WindowsBlock(input + i, output + j, cr, lf, crs);
        j += WindowsBlock(input + i + kBlock, output + j, cr, lf, crs);
        i += 2 * kBlock;
    }
    if (n - i >= 2 * kBlock) {
        j += WindowsBlock(input + i, output + j, cr, lf, crs);
        i += kBlock;
    }
    // The scalar loop starts as after a byte that is not CR, so an LF right after a CR that ended
    // the last block is taken here.
    if (i < n && (_mm_movemask_epi8(crs) & 1 << (kBlock - 1)) != 0 && input[i] == LF) {
        output[j++] = LF;
        ++i;
    }
    return j + ConvertToWindowsScalar(input + i, n - i, output + j);
}

} // namespace eolwise
