#include "convert/nul_search.h"

#include "convert/processor_features.h"

#include <cstring>

namespace eolwise {

bool ContainsNul(const unsigned char* bytes, std::uint32_t n) {
    return ProcessorHasSse2() ? ContainsNulSse2(bytes, n) : ContainsNulScalar(bytes, n);
}

bool ContainsNulScalar(const unsigned char* bytes, std::uint32_t n) {
    return n != 0 && std::memchr(bytes, 0, n) != nullptr;
}

} // namespace eolwise
