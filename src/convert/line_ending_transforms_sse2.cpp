// SSE2 forms of the transforms. The rest of the product runs on any i686, so only these
// functions are compiled for SSE2, and they run only after CPUID says so.
#include "convert/line_ending_variants.h"

#include <emmintrin.h>

#define EOLWISE_SSE2 __attribute__((target("sse2,tune=generic")))

namespace eolwise {

namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr std::uint32_t kBlock = 16;

EOLWISE_SSE2 inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

EOLWISE_SSE2 inline void Store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

EOLWISE_SSE2 inline __m128i Splat(unsigned char c) {
    return _mm_set1_epi8(static_cast<char>(c));
}

// One bit per byte of v that equals the byte of each lane of c.
EOLWISE_SSE2 inline unsigned Matches(__m128i v, __m128i c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
}

// The second and later CR LF pairs of a block, each dropped by storing the input after its CR one
// place further back; out is where the block's output started. Out of line, so that the common
// path keeps its registers. Returns how many CRs went.
EOLWISE_SSE2 __attribute__((noinline)) unsigned DropMore(const unsigned char* block, unsigned drops,
                                                         unsigned char* out) {
    unsigned dropped = 1;
    while (drops != 0) {
        const unsigned p = static_cast<unsigned>(__builtin_ctz(drops));
        drops &= drops - 1;
        Store(out + p - dropped, Load(block + p + 1));
        ++dropped;
    }
    return dropped - 1;
}

// The second and later CRs to put in before LFs of a block, each stored with the input from its
// LF on one place further on. Returns how many went in.
EOLWISE_SSE2 __attribute__((noinline)) unsigned InsertMore(const unsigned char* block,
                                                           unsigned inserts, unsigned char* out) {
    unsigned inserted = 1;
    while (inserts != 0) {
        const unsigned p = static_cast<unsigned>(__builtin_ctz(inserts));
        inserts &= inserts - 1;
        out[p + inserted] = CR;
        ++inserted;
        Store(out + p + inserted, Load(block + p));
    }
    return inserted - 1;
}

} // namespace

// Each 16-byte block is stored whole; a block that holds CR LF pairs then gets, for each dropped
// CR, the input after it stored again one place further back. Those stores reach up to 16 bytes
// past the block's output and their loads up to 32 bytes past its start, so blocks run only while
// 48 input bytes remain: the 31 or more bytes after the block give at least 16 bytes of output,
// which keeps every store below the final count. The scalar loop does the rest.
EOLWISE_SSE2 std::uint32_t ConvertToUnixSse2(const unsigned char* input, std::uint32_t n,
                                             unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 3 * kBlock) {
        const __m128i v = Load(input + i);
        unsigned drops = Matches(v, cr) & Matches(Load(input + i + 1), lf);
        const unsigned any = drops != 0;
        const unsigned first = static_cast<unsigned>(__builtin_ctz(drops | 1u << kBlock)) & -any;
        const __m128i after = Load(input + i + first + any);
        Store(output + j, v);
        Store(output + j + first, after);
        drops &= drops - 1;
        if (drops != 0) {
            j -= DropMore(input + i, drops, output + j);
        }
        j -= any;
        i += kBlock;
        j += kBlock;
    }
    // Whether a CR at the block's end was dropped was decided with the byte after it, so the
    // scalar rule picks up cleanly here.
    return j + ConvertToUnixScalar(input + i, n - i, output + j);
}

// As above, with a CR stored, then the input from the LF on one place further on, for each LF
// that needs one. The stores reach up to 15 bytes past the block's output and the loads up to 31
// past its start, so blocks run while 32 input bytes remain.
EOLWISE_SSE2 std::uint32_t ConvertToWindowsSse2(const unsigned char* input, std::uint32_t n,
                                                unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    unsigned crBefore = 0;
    while (n - i >= 2 * kBlock) {
        const __m128i v = Load(input + i);
        const unsigned crs = Matches(v, cr);
        unsigned inserts = Matches(v, lf) & ~((crs << 1) | crBefore);
        crBefore = crs >> (kBlock - 1);
        const unsigned any = inserts != 0;
        const unsigned first = static_cast<unsigned>(__builtin_ctz(inserts | 1u << kBlock)) & -any;
        const __m128i from = Load(input + i + first);
        Store(output + j, v);
        output[j + first] = CR;
        Store(output + j + first + any, from);
        inserts &= inserts - 1;
        if (inserts != 0) {
            j += InsertMore(input + i, inserts, output + j);
        }
        j += any;
        i += kBlock;
        j += kBlock;
    }
    // The scalar loop starts as after a byte that is not CR; an LF right after a CR that ended
    // the last block is taken here.
    if (i < n && crBefore != 0 && input[i] == LF) {
        output[j++] = LF;
        ++i;
    }
    return j + ConvertToWindowsScalar(input + i, n - i, output + j);
}

} // namespace eolwise
