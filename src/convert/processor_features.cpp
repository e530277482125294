#include "convert/processor_features.h"

#include <cpuid.h>

namespace eolwise {

namespace {

// __get_cpuid also copes with processors that have no CPUID instruction at all. Every Windows
// that the host runs on saves the XMM registers, so the processor's word is enough.
bool AskCpuid() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return (edx & bit_SSE2) != 0;
}

} // namespace

bool ProcessorHasSse2() {
    static const bool present = AskCpuid();
    return present;
}

} // namespace eolwise
