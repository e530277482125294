#pragma once

#include <cstdint>

namespace eolwise {

// Stored as is in the registry and used as the options dialog's radio index, so any 32-bit value
// can turn up; only these three have a meaning.
enum class LineEndingMode : std::int32_t {
    Default = 0,
    Unix = 1,
    Windows = 2,
};

} // namespace eolwise
