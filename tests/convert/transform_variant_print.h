#pragma once

#include "convert/line_ending_variants.h"

#include <ostream>

namespace eolwise {

// GoogleTest names a parameter by its variant name rather than by its bytes.
inline void PrintTo(const TransformVariant& variant, std::ostream* os) {
    *os << variant.name;
}

} // namespace eolwise
