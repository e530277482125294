/*
 * Checks each transform variant in two ways: against a table of short inputs with known results,
 * alone and shifted through padding, and against the scalar loops on buffers of megabytes. The
 * small tests go through Apply, which also watches the input and the bytes behind the output, and
 * Spell makes their failures readable. The large test does its own guarding, because it also
 * varies where input and output start.
 */
#include "tested_variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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
        // The last operand makes the whole expression a std::string, so a NUL is appended as a
        // byte instead of ending the text.
        out += c == '\r' ? "CR" : c == '\n' ? "LF" : std::string(1, c);
    }
    return out.empty() ? "(empty)" : out;
}

// Runs a transform into an area of 2n bytes plus a guard, checking that nothing past the count
// is written and that the input stays as it was.
std::string Apply(Transform transform, const std::string& input) {
    const std::string before = input;
    const std::size_t area = 2 * input.size();
    // Twice the input is the most a conversion can need, reached when every byte is a bare LF. The
    // 16 bytes behind that stay at the guard value unless a transform writes too far.
    std::vector<unsigned char> out(area + 16, 0xA5);
    const std::uint32_t count = transform(reinterpret_cast<const unsigned char*>(input.data()),
                                          static_cast<std::uint32_t>(input.size()), out.data());
    EXPECT_LE(count, area) << "input " << Spell(input);
    for (std::size_t k = count; k < out.size(); ++k) {
        EXPECT_EQ(out[k], 0xA5) << "byte " << k << " past count " << count << " written, input "
                                << Spell(input);
    }
    EXPECT_EQ(input, before);
    // Built from a range and not from a pointer, so NUL bytes in the output survive.
    return std::string(out.begin(), out.begin() + count);
}

// One input with its expected result in each direction. A row that contains NUL must give its
// length, since a plain literal would end at the first NUL.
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
                // The padding holds neither CR nor LF, so it cannot change what the row converts
                // to and the expected text is just the padded result. The 16 rows at 64 by 64
                // places make 65536 inputs, hence ASSERT: the first mismatch ends the test instead
                // of flooding the log.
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

// The greatest growth there is: 4096 bytes become 8192 and fill the output area exactly, up to the
// guard.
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
    // Three of the LFs are bare: the first, the one before "ab" and the last. The first pass so
    // grows 15 bytes to 18, and the second must find nothing left to add.
    const std::string input = "\n\r\n\r\r\n\nab\r\n\r\rx\n";
    const std::string once = Apply(GetParam().toWindows, input);
    EXPECT_EQ(Spell(Apply(GetParam().toWindows, once)), Spell(once));
}

// Buffers of 1 to 8 MiB of several kinds, at random places in their areas, against the scalar
// loops: mostly text, only CR and LF, any of CR, LF, a and NUL, and long runs of one byte.
TEST_P(LineEndingTransforms, LargeRandomBuffersMatchTheScalarLoops) {
    constexpr unsigned char kGuard = 0xA5;
    // The fixed seed repeats the same buffers on each run, so a failure can be reproduced.
    std::mt19937 random(20261222);
    const auto textByte = [&] {
        // CR and LF each come up once in 40 bytes on average; picks 2 to 39 give letters.
        const unsigned pick = random() % 40;
        return static_cast<unsigned char>(pick == 0 ? '\r' : pick == 1 ? '\n' : 'a' + pick % 26);
    };
    const auto lineBreakByte = [&] {
        return static_cast<unsigned char>(random() % 2 ? '\r' : '\n');
    };
    const auto anyByte = [&] {
        static const unsigned char alphabet[] = {'\r', '\n', 'a', 0};
        return alphabet[random() % 4];
    };
    // The state of the current run lives outside the lambda, which captures it by reference, so a
    // run continues from one call to the next. The initial 'a' is never returned, because a count
    // of 0 makes the first call draw a byte.
    unsigned char runByte = 'a';
    std::uint32_t runLeft = 0;
    const auto runByteOf = [&] {
        if (runLeft == 0) {
            // Runs last 1 to 5000 bytes, and two in a row may draw the same byte and merge into a
            // longer one.
            runLeft = 1 + random() % 5000;
            runByte = lineBreakByte();
        }
        --runLeft;
        return runByte;
    };
    const struct {
        const char* kind;
        std::function<unsigned char()> next;
    } kinds[] = {{"text", textByte},
                 {"CR and LF", lineBreakByte},
                 {"CR, LF, a, NUL", anyByte},
                 {"runs", runByteOf}};
    for (const auto& kind : kinds) {
        for (int round = 0; round < 2; ++round) {
            // From 1048576 to 8388607 bytes, the upper end being one short of 8 MiB.
            const std::uint32_t n = (1u << 20) + random() % (7u << 20);
            // The two offsets are drawn separately, so input and output are usually aligned
            // differently from each other.
            const std::size_t inOffset = random() % 64;
            const std::size_t outOffset = random() % 64;
            std::vector<unsigned char> in(inOffset + n + 64);
            for (unsigned char& c : in) {
                c = kind.next();
            }
            const unsigned char* input = in.data() + inOffset;
            const std::vector<unsigned char> inBefore = in;
            std::vector<unsigned char> expected(2 * std::size_t{n});
            std::vector<unsigned char> out(outOffset + 2 * std::size_t{n} + 64);
            const struct {
                const char* name;
                eolwise::Transform transform;
                eolwise::Transform scalar;
            } transforms[] = {
                {"ConvertToUnix", GetParam().toUnix, eolwise::ConvertToUnixScalar},
                {"ConvertToWindows", GetParam().toWindows, eolwise::ConvertToWindowsScalar},
            };
            for (const auto& t : transforms) {
                const std::uint32_t expectedCount = t.scalar(input, n, expected.data());
                // Both transforms share this buffer, so it is refilled before each one; otherwise
                // the first one's output would look like bytes the second wrote past its count.
                std::fill(out.begin(), out.end(), kGuard);
                const std::uint32_t count = t.transform(input, n, out.data() + outOffset);
                const std::string where = std::string(t.name) + " of " + std::to_string(n) +
                                          " bytes of " + kind.kind + " at offset " +
                                          std::to_string(inOffset) + ", output at " +
                                          std::to_string(outOffset);
                // Must hold before the contents are compared, as the comparison below takes its
                // length from count.
                ASSERT_EQ(count, expectedCount) << where;
                const auto mismatch = std::mismatch(expected.begin(), expected.begin() + count,
                                                    out.begin() + outOffset);
                ASSERT_TRUE(mismatch.first == expected.begin() + count)
                    << where << ": first difference at output byte "
                    << mismatch.first - expected.begin();
                // None of the generators yields the guard value, so a stray copy of an input byte
                // cannot pass for an untouched one.
                const auto written = std::find_if(out.begin() + outOffset + count, out.end(),
                                                  [&](unsigned char c) { return c != kGuard; });
                ASSERT_TRUE(written == out.end())
                    << where << ": byte " << written - (out.begin() + outOffset)
                    << " written past count " << count;
                ASSERT_TRUE(std::all_of(out.begin(), out.begin() + outOffset,
                                        [&](unsigned char c) { return c == kGuard; }))
                    << where << ": written before the output area";
                ASSERT_TRUE(in == inBefore) << where << ": input changed";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LineEndingTransforms,
                         ::testing::ValuesIn(eolwise::TestedVariants()),
                         [](const ::testing::TestParamInfo<TransformVariant>& info) {
                             // The variant's name becomes part of the test's name, so GoogleTest
                             // needs it to be unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
