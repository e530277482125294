#pragma once

// The SSE2 loops' shared steps over 16-byte blocks. Only functions that carry EOLWISE_SSE2 are
// compiled for SSE2, and they run only after CPUID says so: the rest of the product runs on any
// i686.

#include <emmintrin.h>

#include <cstdint>

#define EOLWISE_SSE2 __attribute__((target("sse2")))

namespace eolwise::sse2 {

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

} // namespace eolwise::sse2
