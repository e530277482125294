/*
 * Checks that IsBinaryContent answers true when a zero byte lies within the counted bytes and
 * false otherwise. One test moves a single NUL through buffers of several sizes and fillers; the
 * other puts it just past the count.
 */
#include "convert/binary_content.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using eolwise::IsBinaryContent;

// Bytes next to zero in value are where a word-wise zero test would go wrong, if it did.
TEST(BinaryContentTest, FindsANulAtEveryPositionAndNothingElse) {
    for (int filler : {0x01, 0x7F, 0x80, 0x81, 0xFF, int('a'), int('\r'), int('\n')}) {
        // Size 0 gives an empty vector, whose data() may be null: the answer has to be false all
        // the same.
        for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 100u}) {
            std::vector<unsigned char> bytes(size, static_cast<unsigned char>(filler));
            EXPECT_FALSE(IsBinaryContent(bytes.data(), static_cast<std::uint32_t>(size)))
                << size << " bytes of " << filler << " taken for binary";
            for (std::size_t at = 0; at < size; ++at) {
                bytes[at] = 0;
                EXPECT_TRUE(IsBinaryContent(bytes.data(), static_cast<std::uint32_t>(size)))
                    << "NUL at " << at << " of " << size << " in " << filler << " missed";
                // Puts the filler back, so each round has exactly one NUL.
                bytes[at] = static_cast<unsigned char>(filler);
            }
        }
    }
}

TEST(BinaryContentTest, LooksNoFurtherThanItsCount) {
    const unsigned char bytes[] = {'a', 'b', 'c', 0};
    EXPECT_FALSE(IsBinaryContent(bytes, 3));
    EXPECT_TRUE(IsBinaryContent(bytes, 4));
}

} // namespace
