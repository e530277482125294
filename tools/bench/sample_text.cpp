/*
 * Generates repeatable test bytes, either random lines of text or one pattern over and over. The
 * random text draws a line length and then that many characters from a seeded generator, and the
 * line break takes no draw, so changing it leaves the sequence of lines as it was.
 */
#include "sample_text.h"

#include <cstring>

namespace {

// xorshift32: the same numbers on every build, unlike the standard distributions.
class Random {
public:
    // A state of 0 would stay 0 through every shift and xor, so seed 0 is replaced by 1.
    explicit Random(std::uint32_t seed) : state_(seed != 0 ? seed : 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

} // namespace

std::vector<unsigned char> MakeSampleText(std::size_t size, const char* lineBreak,
                                          std::uint32_t seed) {
    // Weighted towards what source files hold most: letters, then spaces and punctuation.
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789        "
                                      "(){}[];,.=+-*/<>&|!\"'_#:";
    const std::size_t breakLength = std::strlen(lineBreak);
    Random random(seed);
    std::vector<unsigned char> text;
    // The last line starts below size and adds at most 80 characters and a break, so the text
    // never outgrows this.
    text.reserve(size + 81 + breakLength);
    while (text.size() < size) {
        // With seed 1 the first number is 270369, which gives a line of 72 characters.
        const std::uint32_t length = random.Next() % 81;
        for (std::uint32_t k = 0; k < length; ++k) {
            text.push_back(
                static_cast<unsigned char>(kCharacters[random.Next() % (sizeof kCharacters - 1)]));
        }
        text.insert(text.end(), lineBreak, lineBreak + breakLength);
    }
    // The cut can fall between CR and LF and leave a lone CR at the end.
    text.resize(size);
    return text;
}

// The pattern must not be empty unless size is 0, since its length is the divisor. Five bytes of
// CR LF end on a CR.
std::vector<unsigned char> MakeRepeated(std::size_t size, const char* pattern) {
    const std::size_t length = std::strlen(pattern);
    std::vector<unsigned char> bytes(size);
    for (std::size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<unsigned char>(pattern[k % length]);
    }
    return bytes;
}
