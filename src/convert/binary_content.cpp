/*
 * Calls content binary when the NUL search finds a zero byte.
 */
#include "convert/binary_content.h"

#include "convert/nul_search.h"

namespace eolwise {

bool IsBinaryContent(const unsigned char* bytes, std::uint32_t n) {
    return ContainsNul(bytes, n);
}

} // namespace eolwise
