// The transforms against inaccessible pages: the input ends right where a PAGE_NOACCESS page
// begins, and the output's count ends right there too, so any read past n or write past the
// count faults and takes the test down.
#include "guarded_area.h"
#include "tested_variants.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using eolwise::TransformVariant;
using eolwise_test::GuardedArea;

std::string Spell(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += out.empty() ? "" : " ";
        out += c == '\r' ? "CR" : c == '\n' ? "LF" : std::string(1, c);
    }
    return out.empty() ? "(empty)" : out;
}

// For one length: repeating patterns that keep the vector loops busy up to the last byte, and
// random mixes.
std::vector<std::string> Inputs(std::size_t length, std::mt19937& random) {
    const char* const patterns[] = {"\r", "\n", "\r\n", "\n\r", "a", "\r\r\n", "\na", "ab\r\n"};
    std::vector<std::string> inputs;
    for (const char* pattern : patterns) {
        std::string input;
        while (input.size() < length) {
            input += pattern;
        }
        input.resize(length);
        inputs.push_back(input);
    }
    const char alphabet[] = {'\r', '\n', 'a'};
    for (int k = 0; k < 8; ++k) {
        std::string input;
        for (std::size_t i = 0; i < length; ++i) {
            input += alphabet[random() % 3];
        }
        inputs.push_back(input);
    }
    return inputs;
}

// Lengths 0 to 64, and a page less 64 to a page, so that every tail follows both no blocks and
// many.
std::vector<std::uint32_t> Lengths() {
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t length = 0; length <= 64; ++length) {
        lengths.push_back(length);
        lengths.push_back(4096 - length);
    }
    return lengths;
}

class LineEndingPageBounds : public ::testing::TestWithParam<TransformVariant> {
protected:
    // Runs transform on input placed at the end (or the start) of the guarded input area, with
    // the expected count of output ending at the end (or starting at the start) of the guarded
    // output area, and compares with the scalar loop's output.
    void Check(eolwise::Transform transform, eolwise::Transform scalar, const char* name,
               const std::string& input, bool atEnd) {
        const auto n = static_cast<std::uint32_t>(input.size());
        std::vector<unsigned char> expected(2 * input.size() + 1);
        const std::uint32_t expectedCount =
            scalar(reinterpret_cast<const unsigned char*>(input.data()), n, expected.data());
        unsigned char* in = atEnd ? input_.EndingWith(n) : input_.begin();
        unsigned char* out = atEnd ? output_.EndingWith(expectedCount) : output_.begin();
        std::memcpy(in, input.data(), n);

        const std::uint32_t count = transform(in, n, out);

        ASSERT_EQ(count, expectedCount) << name << " of " << Spell(input);
        EXPECT_EQ(std::memcmp(out, expected.data(), count), 0)
            << name << " of " << Spell(input) << ": got "
            << Spell(std::string(reinterpret_cast<char*>(out), count));
    }

    GuardedArea input_{4096};
    GuardedArea output_{2 * 4096};
};

TEST_P(LineEndingPageBounds, NoAccessPastTheEnds) {
    ASSERT_TRUE(input_.ok() && output_.ok()) << "guarded pages not made, error " << GetLastError();
    std::mt19937 random(7);
    for (std::uint32_t length : Lengths()) {
        for (const std::string& input : Inputs(length, random)) {
            for (bool atEnd : {true, false}) {
                Check(GetParam().toUnix, eolwise::ConvertToUnixScalar, "ToUnix", input, atEnd);
                Check(GetParam().toWindows, eolwise::ConvertToWindowsScalar, "ToWindows", input,
                      atEnd);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LineEndingPageBounds,
                         ::testing::ValuesIn(eolwise::TestedVariants()),
                         [](const ::testing::TestParamInfo<TransformVariant>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
