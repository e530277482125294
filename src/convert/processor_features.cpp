#include "convert/processor_features.h"

#include <cpuid.h>

namespace eolwise {

namespace {

struct Features {
    bool sse2;
    bool ssse3;
    bool ssse3Popcnt;
};

// __get_cpuid also copes with processors that have no CPUID instruction at all. Every Windows
// that the host runs on saves the XMM registers, so the processor's word is enough.
Features AskCpuid() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return {false, false, false};
    }
    const bool sse2 = (edx & bit_SSE2) != 0;
    const bool ssse3 = sse2 && (ecx & bit_SSSE3) != 0;
    return {sse2, ssse3, ssse3 && (ecx & bit_POPCNT) != 0};
}

const Features& Processor() {
    static const Features features = AskCpuid();
    return features;
}

} // namespace

bool ProcessorHasSse2() {
    return Processor().sse2;
}

bool ProcessorHasSsse3() {
    return Processor().ssse3;
}

bool ProcessorHasSsse3Popcnt() {
    return Processor().ssse3Popcnt;
}

} // namespace eolwise
