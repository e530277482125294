#pragma once

#include "convert/line_ending_transforms.h"
#include "convert/line_ending_variants.h"

#include <ostream>
#include <vector>

namespace eolwise {

// GoogleTest names a parameter by its variant name rather than by its bytes.
inline void PrintTo(const TransformVariant& variant, std::ostream* os) {
    *os << variant.name;
}

// Every implementation this processor runs, and the entry points that pick one.
inline std::vector<TransformVariant> TestedVariants() {
    std::vector<TransformVariant> variants = TransformVariants();
    variants.push_back({"chosen", ConvertToUnix, ConvertToWindows});
    return variants;
}

} // namespace eolwise
