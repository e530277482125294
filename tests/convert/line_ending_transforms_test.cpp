#include "tested_variants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eolwise::Transform;
using eolwise::TransformVariant;

// Spells bytes the way the table reads: "CR", "LF" and any other byte as itself.
std::string Spell(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += c == '\r' ? "CR" : c == '\n' ? "LF" : std::string(1, c);
    }
    return out.empty() ? "(empty)" : out;
}

// Runs a transform into an area of 2n bytes plus a guard, checking that nothing past the count
// is written and that the input stays as it was.
std::string Apply(Transform transform, const std::string& input) {
    const std::string before = input;
    const std::size_t area = 2 * input.size();
    std::vector<unsigned char> out(area + 16, 0xA5);
    const std::uint32_t count = transform(reinterpret_cast<const unsigned char*>(input.data()),
                                          static_cast<std::uint32_t>(input.size()), out.data());
    EXPECT_LE(count, area) << "input " << Spell(input);
    for (std::size_t k = count; k < out.size(); ++k) {
        EXPECT_EQ(out[k], 0xA5) << "byte " << k << " past count " << count << " written, input "
                                << Spell(input);
    }
    EXPECT_EQ(input, before);
    return std::string(out.begin(), out.begin() + count);
}

struct Row {
    std::string input;
    std::string unix;
    std::string windows;
};

// CR CR LF rows follow the sound rule: only a CR that directly precedes an LF goes.
const Row kTable[] = {
    {"", "", ""},
    {"a", "a", "a"},
    {"\r", "\r", "\r"},
    {"\n", "\n", "\r\n"},
    {"a\r\nb", "a\nb", "a\r\nb"},
    {"a\rb", "a\rb", "a\rb"},
    {"a\r", "a\r", "a\r"},
    {"\r\r\n", "\r\n", "\r\r\n"},
    {"\r\r\r\n", "\r\r\n", "\r\r\r\n"},
    {"x\r\r\ny", "x\r\ny", "x\r\r\ny"},
    {"\n\r", "\n\r", "\r\n\r"},
    {"\n\n", "\n\n", "\r\n\r\n"},
    {"\r\n\r\n", "\n\n", "\r\n\r\n"},
    {"\r\n\n", "\n\n", "\r\n\r\n"},
    {"\r\rx", "\r\rx", "\r\rx"},
    {std::string("a\0\r\n\0", 5), std::string("a\0\n\0", 4), std::string("a\0\r\n\0", 5)},
};

class LineEndingTransforms : public ::testing::TestWithParam<TransformVariant> {};

TEST_P(LineEndingTransforms, Table) {
    for (const Row& row : kTable) {
        EXPECT_EQ(Spell(Apply(GetParam().toUnix, row.input)), Spell(row.unix))
            << "ConvertToUnix of " << Spell(row.input);
        EXPECT_EQ(Spell(Apply(GetParam().toWindows, row.input)), Spell(row.windows))
            << "ConvertToWindows of " << Spell(row.input);
    }
}

// The vector loops take 16 bytes at a time and leave the last few dozen to a scalar loop: each
// row, between runs of a neutral byte, lands at every offset within a block and on both sides of
// where the vector loop stops.
TEST_P(LineEndingTransforms, TableAtEveryPlace) {
    for (const Row& row : kTable) {
        for (std::size_t before = 0; before < 64; ++before) {
            for (std::size_t after = 0; after < 64; ++after) {
                const std::string pad(before, 'a');
                const std::string tail(after, 'a');
                const std::string input = pad + row.input + tail;
                ASSERT_EQ(Apply(GetParam().toUnix, input), pad + row.unix + tail)
                    << "ConvertToUnix of " << Spell(row.input) << " after " << before
                    << " bytes, before " << after;
                ASSERT_EQ(Apply(GetParam().toWindows, input), pad + row.windows + tail)
                    << "ConvertToWindows of " << Spell(row.input) << " after " << before
                    << " bytes, before " << after;
            }
        }
    }
}

TEST_P(LineEndingTransforms, OnlyLineFeedsDoubleUnderWindows) {
    const std::string lfs(4096, '\n');
    std::string expected;
    for (std::size_t k = 0; k < lfs.size(); ++k) {
        expected += "\r\n";
    }
    EXPECT_EQ(Apply(GetParam().toWindows, lfs), expected);
    EXPECT_EQ(Apply(GetParam().toUnix, lfs), lfs);
}

TEST_P(LineEndingTransforms, WindowsIsIdempotent) {
    const std::string input = "\n\r\n\r\r\n\nab\r\n\r\rx\n";
    const std::string once = Apply(GetParam().toWindows, input);
    EXPECT_EQ(Spell(Apply(GetParam().toWindows, once)), Spell(once));
}

INSTANTIATE_TEST_SUITE_P(Variants, LineEndingTransforms,
                         ::testing::ValuesIn(eolwise::TestedVariants()),
                         [](const ::testing::TestParamInfo<TransformVariant>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
