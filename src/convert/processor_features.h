#pragma once

namespace eolwise {

// Whether this processor runs SSE2 (and SSSE3) instructions; asked of CPUID once and remembered.
bool ProcessorHasSse2();
bool ProcessorHasSsse3();

} // namespace eolwise
