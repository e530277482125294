// The NUL search behind the binary-content test, in each implementation: a NUL at every place of
// inputs short and long, none at all, and inputs that end where an inaccessible page begins.
#include "convert/nul_search.h"
#include "convert/processor_features.h"
#include "guarded_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using eolwise_test::GuardedArea;

struct Search {
    const char* name;
    bool (*containsNul)(const unsigned char*, std::uint32_t);
};

void PrintTo(const Search& search, std::ostream* os) {
    *os << search.name;
}

std::vector<Search> Searches() {
    std::vector<Search> searches{{"scalar", eolwise::ContainsNulScalar},
                                 {"chosen", eolwise::ContainsNul}};
    if (eolwise::ProcessorHasSse2()) {
        searches.push_back({"sse2", eolwise::ContainsNulSse2});
    }
    return searches;
}

class NulSearch : public ::testing::TestWithParam<Search> {};

TEST_P(NulSearch, FindsANulAnywhere) {
    for (std::uint32_t length = 0; length <= 200; ++length) {
        std::vector<unsigned char> bytes(length, 'a');
        EXPECT_FALSE(GetParam().containsNul(bytes.data(), length))
            << "a NUL found in " << length << " bytes without one";
        for (std::uint32_t at = 0; at < length; ++at) {
            bytes[at] = 0;
            EXPECT_TRUE(GetParam().containsNul(bytes.data(), length))
                << "no NUL found at " << at << " of " << length << " bytes";
            bytes[at] = static_cast<unsigned char>(at % 2 == 0 ? 0xFF : 0x01);
        }
        // Bytes next to zero in value, where a word-wise zero test would go wrong if it did.
        EXPECT_FALSE(GetParam().containsNul(bytes.data(), length))
            << "a NUL found in " << length << " bytes of 0xFF and 0x01";
    }
}

// A NUL just past the end is not the input's, and the page after it is not to be read.
TEST_P(NulSearch, ReadsNothingPastTheEnd) {
    GuardedArea area(4096);
    ASSERT_TRUE(area.ok()) << "guarded pages not made, error " << GetLastError();
    for (std::uint32_t length = 0; length <= 4096; length += length < 80 ? 1 : 61) {
        unsigned char* bytes = area.EndingWith(length);
        std::memset(bytes, 'a', length);
        EXPECT_FALSE(GetParam().containsNul(bytes, length)) << length << " bytes at a page end";
        if (length > 0) {
            bytes[length - 1] = 0;
            EXPECT_TRUE(GetParam().containsNul(bytes, length))
                << "no NUL found as the last of " << length << " bytes at a page end";
            EXPECT_FALSE(GetParam().containsNul(bytes, length - 1))
                << "the NUL after " << length - 1 << " bytes counted as theirs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, NulSearch, ::testing::ValuesIn(Searches()),
                         [](const ::testing::TestParamInfo<Search>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
