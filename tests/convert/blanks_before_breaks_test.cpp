#include "convert/blanks_before_breaks.h"
#include "convert/processor_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Drop = std::uint32_t (*)(const unsigned char*, std::uint32_t, unsigned char*, std::uint32_t);

using Find = std::uint32_t (*)(const unsigned char*, std::uint32_t, unsigned char);

struct Variant {
    const char* name;
    Drop drop;
    Find find;
};

std::vector<Variant> Variants() {
    std::vector<Variant> variants{
        {"scalar", eolwise::DropBlanksBeforeBreaksScalar, eolwise::FindBreakAfterBlankScalar}};
    if (eolwise::ProcessorHasSse2()) {
        variants.push_back(
            {"sse2", eolwise::DropBlanksBeforeBreaksSse2, eolwise::FindBreakAfterBlankSse2});
    }
    variants.push_back({"chosen", eolwise::DropBlanksBeforeBreaks, eolwise::FindBreakAfterBlank});
    return variants;
}

// Each run of blanks is dropped when a break follows it.
std::string Expected(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            out.erase(out.find_last_not_of(" \t") + 1);
        }
        out += c;
    }
    return out;
}

// Random content dense in blanks and breaks at every length up to a few blocks, starting at
// every place in a block, with long runs that cross blocks, whole and cut in two; the output's
// bytes past the input's length must stay as they were. The search finds where the first run
// ends.
TEST(BlanksBeforeBreaksTest, EveryVariantDropsTheRunsBeforeBreaksAlone) {
    unsigned seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const char alphabet[] = {' ', '\t', '\r', '\n', 'a', ' '};
    for (const Variant& variant : Variants()) {
        for (std::size_t length = 0; length <= 200; ++length) {
            for (int round = 0; round < 20; ++round) {
                std::string bytes;
                const unsigned runs = next() % 4;
                while (bytes.size() < length) {
                    const std::size_t run = round % 5 == 0 && runs != 0 ? next() % 40 : 1;
                    bytes.append(run, alphabet[next() % 6]);
                }
                bytes.resize(length);
                const std::string expected = Expected(bytes);
                const std::size_t offset = next() % 16;
                std::vector<unsigned char> input(offset + length + 1, 'z');
                std::copy(bytes.begin(), bytes.end(), input.begin() + offset);
                std::vector<unsigned char> output(length + 1, 'z');
                const std::uint32_t n = static_cast<std::uint32_t>(length);
                const std::uint32_t copied =
                    variant.drop(input.data() + offset, n, output.data(), 0);
                EXPECT_EQ(std::string(output.begin(), output.begin() + copied), expected)
                    << variant.name << ", of " << length << " bytes";
                EXPECT_EQ(output[length], 'z') << variant.name << " wrote past its input's length";
                // The same in two calls, the second going on from what the first wrote.
                const std::uint32_t cut = n == 0 ? 0 : next() % (n + 1);
                std::vector<unsigned char> twice(length + 1, 'z');
                const std::uint32_t first =
                    variant.drop(input.data() + offset, cut, twice.data(), 0);
                const std::uint32_t both =
                    variant.drop(input.data() + offset + cut, n - cut, twice.data(), first);
                EXPECT_EQ(std::string(twice.begin(), twice.begin() + both), expected)
                    << variant.name << ", of " << length << " bytes cut after " << cut;
                EXPECT_EQ(twice[length], 'z') << variant.name << " wrote past its input's length";
                // The first break after a blank, the blank perhaps before the bytes.
                const char before = alphabet[next() % 6];
                const std::string after = before + bytes;
                std::size_t found = length;
                for (const char* pair : {" \r", " \n", "\t\r", "\t\n"}) {
                    found = std::min(found, after.find(pair));
                }
                EXPECT_EQ(
                    variant.find(input.data() + offset, n, static_cast<unsigned char>(before)),
                    found)
                    << variant.name << ", of " << length << " bytes after [" << before << "]";
            }
        }
    }
}

} // namespace
