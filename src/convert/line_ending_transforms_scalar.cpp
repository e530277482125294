/*
 * Converts one byte at a time, in a single pass, with no state kept between calls.
 */
#include "convert/line_ending_variants.h"

namespace eolwise {

namespace {
constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
} // namespace

std::uint32_t ConvertToUnixScalar(const unsigned char* input, std::uint32_t n,
                                  unsigned char* output) {
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char c = input[i];
        // The bound comes before the look ahead, so a CR that ends the input is kept. CR CR LF
        // gives CR LF.
        if (c == CR && i + 1 < n && input[i + 1] == LF) {
            continue;
        }
        output[j++] = c;
    }
    return j;
}

std::uint32_t ConvertToWindowsScalar(const unsigned char* input, std::uint32_t n,
                                     unsigned char* output) {
    std::uint32_t j = 0;
    unsigned char prev = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char c = input[i];
        // prev is the last input byte, not the last output byte: LF LF gives CR LF CR LF.
        if (c == LF && prev != CR) {
            output[j++] = CR;
        }
        output[j++] = c;
        prev = c;
    }
    return j;
}

} // namespace eolwise
