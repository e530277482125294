/*
 * Chooses among the variants of the two transforms by what the processor supports, asking again on
 * each call. The scalar variant needs no special instructions and is the fallback.
 * TransformVariants lists the variants that can run here, under the same checks.
 */
#include "convert/line_ending_transforms.h"

#include "convert/line_ending_variants.h"
#include "convert/processor_features.h"

namespace eolwise {

std::uint32_t ConvertToUnix(const unsigned char* input, std::uint32_t n, unsigned char* output) {
    // The most demanding check comes first: a processor that passes it has SSSE3 too, so in the
    // other order this variant would never be reached.
    if (ProcessorHasSsse3Popcnt()) {
        return ConvertToUnixSsse3Popcnt(input, n, output);
    }
    if (ProcessorHasSsse3()) {
        return ConvertToUnixSsse3(input, n, output);
    }
    return ProcessorHasSse2() ? ConvertToUnixSse2(input, n, output)
                              : ConvertToUnixScalar(input, n, output);
}

std::uint32_t ConvertToWindows(const unsigned char* input, std::uint32_t n, unsigned char* output) {
    if (ProcessorHasSsse3Popcnt()) {
        return ConvertToWindowsSsse3Popcnt(input, n, output);
    }
    if (ProcessorHasSsse3()) {
        return ConvertToWindowsSsse3(input, n, output);
    }
    return ProcessorHasSse2() ? ConvertToWindowsSse2(input, n, output)
                              : ConvertToWindowsScalar(input, n, output);
}

std::vector<TransformVariant> TransformVariants() {
    // Scalar goes in unchecked, so the list is never empty.
    std::vector<TransformVariant> variants{{"scalar", ConvertToUnixScalar, ConvertToWindowsScalar}};
    if (ProcessorHasSse2()) {
        variants.push_back({"sse2", ConvertToUnixSse2, ConvertToWindowsSse2});
    }
    if (ProcessorHasSsse3()) {
        variants.push_back({"ssse3", ConvertToUnixSsse3, ConvertToWindowsSsse3});
    }
    if (ProcessorHasSsse3Popcnt()) {
        variants.push_back({"ssse3_popcnt", ConvertToUnixSsse3Popcnt, ConvertToWindowsSsse3Popcnt});
    }
    return variants;
}

} // namespace eolwise
