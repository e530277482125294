// SSSE3 forms of the transforms: byte shuffles driven by small tables do every block in the same
// few steps whatever it holds, so dense patterns cost no more than text. Compiled for SSSE3
// alone; they run only after CPUID says so.
#include "convert/line_ending_variants.h"

#include <tmmintrin.h>

#include <array>

#define EOLWISE_SSSE3 __attribute__((target("ssse3")))

namespace eolwise {

namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kHalf = 8;
// A shuffle index with its top bit set gives a zero byte.
constexpr unsigned char kZero = 0x80;
// Where the expansions find a CR: each half block is shuffled with CRs in its upper eight lanes.
constexpr unsigned char kCrIndex = kHalf;

using Shuffle = std::array<unsigned char, kBlock>;
using ShuffleTable = std::array<Shuffle, 256>;

constexpr unsigned PopCount(unsigned mask) {
    unsigned count = 0;
    for (; mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
}

// For each mask of bytes to drop from eight: the indices of the bytes kept, in order.
constexpr ShuffleTable MakeCompactions() {
    ShuffleTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned q = 0;
        for (unsigned k = 0; k < kHalf; ++k) {
            if ((mask >> k & 1) == 0) {
                table[mask][q++] = static_cast<unsigned char>(k);
            }
        }
    }
    return table;
}

// For each mask of the eight bytes that get a CR before them: the index of each byte, with the
// index of a CR (kCrIndex, past the eight bytes in the shuffled vector) where one goes in.
constexpr ShuffleTable MakeExpansions() {
    ShuffleTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned q = 0;
        for (unsigned k = 0; k < kHalf; ++k) {
            if ((mask >> k & 1) != 0) {
                table[mask][q++] = kCrIndex;
            }
            table[mask][q++] = static_cast<unsigned char>(k);
        }
    }
    return table;
}

// Lane q takes lane q - k: the vector moves k lanes up, zeros coming in below.
constexpr std::array<Shuffle, kHalf + 1> MakeShiftsUp() {
    std::array<Shuffle, kHalf + 1> table{};
    for (unsigned k = 0; k <= kHalf; ++k) {
        for (unsigned q = 0; q < kBlock; ++q) {
            table[k][q] = q < k ? kZero : static_cast<unsigned char>(q - k);
        }
    }
    return table;
}

constexpr std::array<unsigned char, 256> MakePopCounts() {
    std::array<unsigned char, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        table[mask] = static_cast<unsigned char>(PopCount(mask));
    }
    return table;
}

alignas(16) constexpr ShuffleTable kCompactions = MakeCompactions();
alignas(16) constexpr ShuffleTable kExpansions = MakeExpansions();
alignas(16) constexpr std::array<Shuffle, kHalf + 1> kShiftsUp = MakeShiftsUp();
constexpr std::array<unsigned char, 256> kPopCounts = MakePopCounts();

EOLWISE_SSSE3 inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

EOLWISE_SSSE3 inline __m128i Load(const Shuffle& shuffle) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.data()));
}

EOLWISE_SSSE3 inline void Store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

EOLWISE_SSSE3 inline __m128i Splat(unsigned char c) {
    return _mm_set1_epi8(static_cast<char>(c));
}

} // namespace

// Each block is shuffled into its kept bytes, both halves at once: the high half's indices move
// up past the bytes that the low half keeps. One 16-byte store per block, which reaches up to 8
// bytes past its output; blocks run while 32 input bytes remain, and the 15 or more after a block
// give at least 8 bytes of output. The loads reach 17 bytes past a block's start.
EOLWISE_SSSE3 std::uint32_t ConvertToUnixSsse3(const unsigned char* input, std::uint32_t n,
                                               unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    const __m128i half = Splat(kHalf);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 2 * kBlock) {
        const __m128i v = Load(input + i);
        const unsigned drops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(Load(input + i + 1), lf))));
        const unsigned low = drops & 0xFF;
        const unsigned high = drops >> kHalf;
        const unsigned lowKept = kHalf - kPopCounts[low];
        const __m128i highIndices = _mm_shuffle_epi8(_mm_add_epi8(Load(kCompactions[high]), half),
                                                     Load(kShiftsUp[lowKept]));
        Store(output + j, _mm_shuffle_epi8(v, _mm_or_si128(Load(kCompactions[low]), highIndices)));
        i += kBlock;
        j += lowKept + kHalf - kPopCounts[high];
    }
    // Whether a CR at the block's end was dropped was decided with the byte after it, so the
    // scalar rule picks up cleanly here.
    return j + ConvertToUnixScalar(input + i, n - i, output + j);
}

// Each half block, with CRs in the lanes above it, is shuffled out to its bytes and the CRs that
// go in before them: two 16-byte stores a block, reaching up to 8 bytes past its output. The next
// block is loaded before this one's stores: loaded after them, it could seem to depend on them
// when input and output lie alike within their pages. Blocks run while 32 input bytes remain.
EOLWISE_SSSE3 std::uint32_t ConvertToWindowsSsse3(const unsigned char* input, std::uint32_t n,
                                                  unsigned char* output) {
    if (n < 2 * kBlock) {
        return ConvertToWindowsScalar(input, n, output);
    }
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    __m128i crs = _mm_setzero_si128();
    __m128i v = Load(input);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 2 * kBlock) {
        const __m128i next = Load(input + i + kBlock);
        const __m128i here = _mm_cmpeq_epi8(v, cr);
        const __m128i before = _mm_or_si128(_mm_slli_si128(here, 1), _mm_srli_si128(crs, 15));
        crs = here;
        const unsigned inserts = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_andnot_si128(before, _mm_cmpeq_epi8(v, lf))));
        const __m128i low =
            _mm_shuffle_epi8(_mm_unpacklo_epi64(v, cr), Load(kExpansions[inserts & 0xFF]));
        const __m128i high =
            _mm_shuffle_epi8(_mm_unpackhi_epi64(v, cr), Load(kExpansions[inserts >> kHalf]));
        const unsigned lowLength = kHalf + kPopCounts[inserts & 0xFF];
        Store(output + j, low);
        Store(output + j + lowLength, high);
        j += lowLength + kHalf + kPopCounts[inserts >> kHalf];
        i += kBlock;
        v = next;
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
