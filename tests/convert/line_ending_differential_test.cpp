// Differential test of the transforms against Debian's dos2unix and unix2dos. Run by
// line_ending_differential_test.sh: "write" puts the corpus into the current folder as N.in, the
// script converts every file with both tools (N.unix, N.dos), and "compare" checks each transform
// variant against them.
#include "tested_variants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using eolwise::Transform;
using eolwise::TransformVariant;

// Every input over {CR, LF, a, NUL} up to five bytes, then random ones of up to 300 bytes: half
// dense in line breaks, half sparse so that long runs without any occur too.
std::vector<std::string> MakeCorpus() {
    const char alphabet[] = {'\r', '\n', 'a', '\0'};
    std::vector<std::string> corpus{""};
    for (std::size_t begin = 0, length = 1; length <= 5; ++length) {
        const std::size_t end = corpus.size();
        for (std::size_t k = begin; k < end; ++k) {
            for (char c : alphabet) {
                corpus.push_back(corpus[k] + c);
            }
        }
        begin = end;
    }
    std::mt19937 random(20261222);
    for (int k = 0; k < 4000; ++k) {
        const std::size_t length = 6 + random() % 295;
        const unsigned breakOdds = k % 2 == 0 ? 2 : 32;
        std::string input;
        for (std::size_t i = 0; i < length; ++i) {
            const bool lineBreak = random() % breakOdds == 0;
            input += alphabet[(lineBreak ? 0 : 2) + random() % 2];
        }
        corpus.push_back(input);
    }
    return corpus;
}

std::string FileName(std::size_t index, const char* extension) {
    return std::to_string(index) + extension;
}

bool ReadFile(const std::string& name, std::string& bytes) {
    std::ifstream file(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return static_cast<bool>(file) || file.eof();
}

std::string Spell(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += out.empty() ? "" : " ";
        out += c == '\r' ? "CR" : c == '\n' ? "LF" : c == '\0' ? "NUL" : std::string(1, c);
    }
    return out.empty() ? "(empty)" : out;
}

// A bare LF gets a CR in front; prev is the previous input byte.
std::string ReferenceToWindows(const std::string& input) {
    std::string out;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r')) {
            out += '\r';
        }
        out += input[i];
    }
    return out;
}

constexpr unsigned char kGuard = 0xA5;

// Runs a transform on an input placed at a varying alignment, into an area of 2n bytes at
// another one; checks the bounds, that nothing past the count is written and that the input stays
// as it was.
std::string Apply(Transform transform, const std::string& input, std::size_t index,
                  std::size_t limit) {
    const std::size_t inOffset = index % 16;
    const std::size_t outOffset = index / 16 % 16;
    std::vector<unsigned char> in(inOffset + input.size() + 16, kGuard);
    std::memcpy(in.data() + inOffset, input.data(), input.size());
    const std::vector<unsigned char> inBefore = in;
    std::vector<unsigned char> out(outOffset + 2 * input.size() + 16, kGuard);

    const std::uint32_t count = transform(
        in.data() + inOffset, static_cast<std::uint32_t>(input.size()), out.data() + outOffset);

    EXPECT_EQ(in, inBefore) << "input changed: " << Spell(input);
    if (count > limit) {
        ADD_FAILURE() << "count " << count << " exceeds " << limit << " for " << Spell(input);
        return {};
    }
    for (std::size_t k = outOffset + count; k < out.size(); ++k) {
        if (out[k] != kGuard) {
            ADD_FAILURE() << "byte " << k - outOffset << " past count " << count << " written for "
                          << Spell(input);
            break;
        }
    }
    for (std::size_t k = 0; k < outOffset; ++k) {
        if (out[k] != kGuard) {
            ADD_FAILURE() << "byte before the output area written for " << Spell(input);
            break;
        }
    }
    return std::string(out.begin() + outOffset, out.begin() + outOffset + count);
}

class LineEndingDifferential : public ::testing::TestWithParam<TransformVariant> {
protected:
    static void SetUpTestSuite() { corpus_ = new std::vector<std::string>(MakeCorpus()); }
    static void TearDownTestSuite() {
        delete corpus_;
        corpus_ = nullptr;
    }

    // Reports the first few mismatches in full and how many there were.
    static void Check(const char* transform, const char* oracle, std::size_t index,
                      const std::string& got, const std::string& expected, int& mismatches) {
        if (got == expected) {
            return;
        }
        if (++mismatches <= 5) {
            ADD_FAILURE() << transform << " of " << Spell((*corpus_)[index]) << " (" << index
                          << ".in): got " << Spell(got) << ", " << oracle << " gave "
                          << Spell(expected);
        }
    }

    static std::vector<std::string>* corpus_;
};

std::vector<std::string>* LineEndingDifferential::corpus_ = nullptr;

TEST_P(LineEndingDifferential, ToUnixMatchesDos2unix) {
    int mismatches = 0;
    for (std::size_t k = 0; k < corpus_->size(); ++k) {
        const std::string& input = (*corpus_)[k];
        std::string expected;
        ASSERT_TRUE(ReadFile(FileName(k, ".unix"), expected)) << "no dos2unix output " << k;
        Check("ToUnix", "dos2unix -f", k, Apply(GetParam().toUnix, input, k, input.size()),
              expected, mismatches);
    }
    EXPECT_EQ(mismatches, 0) << "inputs where ToUnix differs, of " << corpus_->size();
}

// unix2dos puts one more CR before CR CR LF, which our rule does not: such inputs are checked
// against the reference loop instead.
TEST_P(LineEndingDifferential, ToWindowsMatchesUnix2dos) {
    int mismatches = 0;
    std::size_t againstUnix2dos = 0;
    for (std::size_t k = 0; k < corpus_->size(); ++k) {
        const std::string& input = (*corpus_)[k];
        const std::string got = Apply(GetParam().toWindows, input, k, 2 * input.size());
        if (input.find("\r\r") != std::string::npos) {
            Check("ToWindows", "the reference loop", k, got, ReferenceToWindows(input), mismatches);
            continue;
        }
        std::string expected;
        ASSERT_TRUE(ReadFile(FileName(k, ".dos"), expected)) << "no unix2dos output " << k;
        Check("ToWindows", "unix2dos -f", k, got, expected, mismatches);
        ++againstUnix2dos;
    }
    EXPECT_EQ(mismatches, 0) << "inputs where ToWindows differs, of " << corpus_->size();
    EXPECT_GE(againstUnix2dos, corpus_->size() / 4) << "too few inputs checked against unix2dos";
}

INSTANTIATE_TEST_SUITE_P(Variants, LineEndingDifferential,
                         ::testing::ValuesIn(eolwise::TestedVariants()),
                         [](const ::testing::TestParamInfo<TransformVariant>& info) {
                             return std::string(info.param.name);
                         });

int WriteCorpus() {
    const std::vector<std::string> corpus = MakeCorpus();
    for (std::size_t k = 0; k < corpus.size(); ++k) {
        std::ofstream file(FileName(k, ".in"), std::ios::binary | std::ios::trunc);
        file.write(corpus[k].data(), static_cast<std::streamsize>(corpus[k].size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", FileName(k, ".in").c_str());
            return 1;
        }
    }
    std::printf("%zu inputs\n", corpus.size());
    return 0;
}

} // namespace

// line_ending_differential_test write | compare [gtest flags], in the corpus folder.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "write") == 0) {
        return WriteCorpus();
    }
    if (argc == 2 && std::strcmp(argv[1], "compare") == 0) {
        return RUN_ALL_TESTS();
    }
    std::fprintf(stderr, "usage: %s write|compare\n", argv[0]);
    return 2;
}
