#pragma once

namespace eolwise {

// Whether this processor runs SSE2 (and SSSE3, and SSSE3 and POPCNT) instructions; asked of CPUID
// once and remembered.
bool ProcessorHasSse2();
bool ProcessorHasSsse3();
bool ProcessorHasSsse3Popcnt();

} // namespace eolwise
