#include "convert/binary_content.h"

#include <cstring>

namespace eolwise {

bool IsBinaryContent(const unsigned char* bytes, std::uint32_t n) {
    return n != 0 && std::memchr(bytes, 0, n) != nullptr;
}

} // namespace eolwise
