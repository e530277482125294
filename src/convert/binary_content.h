#pragma once

#include <cstdint>

namespace eolwise {

// Saved content that holds a NUL byte is binary (an image, UTF-16 text): the line-ending rules
// would corrupt it, so it is left as saved.
bool IsBinaryContent(const unsigned char* bytes, std::uint32_t n);

} // namespace eolwise
