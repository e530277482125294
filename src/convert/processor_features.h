#pragma once

namespace eolwise {

// Whether this processor runs SSE2 instructions; asked of CPUID once and remembered.
bool ProcessorHasSse2();

} // namespace eolwise
