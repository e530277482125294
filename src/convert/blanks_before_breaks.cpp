#include "convert/blanks_before_breaks.h"

#include "convert/processor_features.h"

namespace eolwise {

std::uint32_t DropBlanksBeforeBreaks(const unsigned char* input, std::uint32_t n,
                                     unsigned char* output, std::uint32_t written) {
    return ProcessorHasSse2() ? DropBlanksBeforeBreaksSse2(input, n, output, written)
                              : DropBlanksBeforeBreaksScalar(input, n, output, written);
}

// A break that follows a blank takes back the blanks written just before it.
std::uint32_t DropBlanksBeforeBreaksScalar(const unsigned char* input, std::uint32_t n,
                                           unsigned char* output, std::uint32_t written) {
    std::uint32_t j = written;
    unsigned char before = j > 0 ? output[j - 1] : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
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

std::uint32_t FindBreakAfterBlank(const unsigned char* input, std::uint32_t n,
                                  unsigned char before) {
    return ProcessorHasSse2() ? FindBreakAfterBlankSse2(input, n, before)
                              : FindBreakAfterBlankScalar(input, n, before);
}

std::uint32_t FindBreakAfterBlankScalar(const unsigned char* input, std::uint32_t n,
                                        unsigned char before) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (IsBreak(input[i]) && IsBlank(before)) {
            return i;
        }
        before = input[i];
    }
    return n;
}

} // namespace eolwise
