// SSSE3 forms of the transforms: byte shuffles driven by small tables do every block in the same
// few steps whatever it holds, so dense patterns cost no more than text. Each is compiled twice:
// for SSSE3 alone, counting a block's bytes with a table, and for SSSE3 with POPCNT, counting
// them with that instruction, which is most of the gain on text. They run only after CPUID says
// so.
#include "convert/line_ending_variants.h"

#include <tmmintrin.h>

#include <array>

#define EOLWISE_SSSE3 __attribute__((target("ssse3")))
#define EOLWISE_SSSE3_POPCNT __attribute__((target("ssse3,popcnt")))
// The block loops are inlined into each of the two, so that each is compiled with its own
// instructions.
#define EOLWISE_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

namespace eolwise {

namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kHalf = 8;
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

// The shuffle of a block that drops the bytes of a 16-bit mask is the low half's row ORed with
// the high half's row read from as many bytes in as the low half drops. A low row: the indices
// of the bytes kept of the low eight, then zeros.
constexpr ShuffleTable MakeLowKept() {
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

// A high row: eight zeros, then the indices of the bytes kept of the high eight, then zeros. A
// row read from d bytes in has its indices from lane 8 - d on, zeros below and zeros (of the row
// after, the last one all zeros) above.
constexpr std::array<Shuffle, 257> MakeHighKept() {
    std::array<Shuffle, 257> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned q = kHalf;
        for (unsigned k = 0; k < kHalf; ++k) {
            if ((mask >> k & 1) == 0) {
                table[mask][q++] = static_cast<unsigned char>(kHalf + k);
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

constexpr std::array<unsigned char, 256> MakePopCounts() {
    std::array<unsigned char, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        table[mask] = static_cast<unsigned char>(PopCount(mask));
    }
    return table;
}

alignas(16) constexpr ShuffleTable kLowKept = MakeLowKept();
alignas(16) constexpr std::array<Shuffle, 257> kHighKept = MakeHighKept();
alignas(16) constexpr ShuffleTable kExpansions = MakeExpansions();
constexpr std::array<unsigned char, 256> kPopCounts = MakePopCounts();

// The bits set in the mask of a half block, or of a block: from a table, or by POPCNT in the
// functions compiled for it.
struct TableCount {
    static unsigned OfHalf(unsigned mask) { return kPopCounts[mask]; }
    static unsigned OfBlock(unsigned mask) {
        return kPopCounts[mask & 0xFF] + kPopCounts[mask >> kHalf];
    }
};

struct InstructionCount {
    static unsigned OfHalf(unsigned mask) {
        return static_cast<unsigned>(__builtin_popcount(mask));
    }
    static unsigned OfBlock(unsigned mask) { return OfHalf(mask); }
};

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

// Each block is shuffled into its kept bytes. One 16-byte store per block, which reaches up to 8
// bytes past its output; blocks run while 32 input bytes remain, and the 15 or more after a block
// give at least 8 bytes of output. The loads reach 17 bytes past a block's start.
template <typename Count>
EOLWISE_SSSE3_INLINE std::uint32_t ToUnixBlocks(const unsigned char* input, std::uint32_t n,
                                                unsigned char* output) {
    const __m128i cr = Splat(CR);
    const __m128i lf = Splat(LF);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (n - i >= 2 * kBlock) {
        const __m128i v = Load(input + i);
        const unsigned drops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(Load(input + i + 1), lf))));
        const unsigned low = drops & 0xFF;
        const __m128i high = Load(kHighKept[drops >> kHalf].data() + Count::OfHalf(low));
        Store(output + j, _mm_shuffle_epi8(v, _mm_or_si128(Load(kLowKept[low]), high)));
        i += kBlock;
        j += kBlock - Count::OfBlock(drops);
    }
    // Whether a CR at the block's end was dropped was decided with the byte after it, so the
    // scalar rule picks up cleanly here.
    return j + ConvertToUnixScalar(input + i, n - i, output + j);
}

// Each half block, with CRs in the lanes above it, is shuffled out to its bytes and the CRs that
// go in before them: two 16-byte stores a block, reaching up to 8 bytes past its output. The next
// block is loaded before this one's stores: loaded after them, it could seem to depend on them
// when input and output lie alike within their pages. Blocks run while 32 input bytes remain.
template <typename Count>
EOLWISE_SSSE3_INLINE std::uint32_t ToWindowsBlocks(const unsigned char* input, std::uint32_t n,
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
        Store(output + j, low);
        Store(output + j + kHalf + Count::OfHalf(inserts & 0xFF), high);
        j += kBlock + Count::OfBlock(inserts);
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

} // namespace

EOLWISE_SSSE3 std::uint32_t ConvertToUnixSsse3(const unsigned char* input, std::uint32_t n,
                                               unsigned char* output) {
    return ToUnixBlocks<TableCount>(input, n, output);
}

EOLWISE_SSSE3 std::uint32_t ConvertToWindowsSsse3(const unsigned char* input, std::uint32_t n,
                                                  unsigned char* output) {
    return ToWindowsBlocks<TableCount>(input, n, output);
}

EOLWISE_SSSE3_POPCNT std::uint32_t
ConvertToUnixSsse3Popcnt(const unsigned char* input, std::uint32_t n, unsigned char* output) {
    return ToUnixBlocks<InstructionCount>(input, n, output);
}

EOLWISE_SSSE3_POPCNT std::uint32_t
ConvertToWindowsSsse3Popcnt(const unsigned char* input, std::uint32_t n, unsigned char* output) {
    return ToWindowsBlocks<InstructionCount>(input, n, output);
}

} // namespace eolwise
