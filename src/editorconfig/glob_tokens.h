#pragma once

// A section's glob read into tokens, the first of its stages: each token is one step of a
// match. Brackets that make no set and braces that make neither alternatives nor a number range
// come out as the characters they are, so that the stages after meet only what the glob means.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eolwise::editorconfig {

enum class GlobTokenKind : unsigned char {
    Character,    // this character, as written or escaped
    AnyCharacter, // '?': one character but '/'
    Star,         // '*': any run without '/'
    AnyRun,       // "**" that is not a whole name: any run
    AnyFolders,   // "**/" as a whole name, and before a glob without '/': nothing, or a run
                  // that ends in '/'
    Set,          // "[...]": one character in sets[index], or not in it
    Number,       // "{N1..N2}": a whole number within numbers[index]
    Open,         // the '{' of alternatives
    Separator,    // the ',' between two of them
    Close,        // their '}'
};

struct GlobToken {
    GlobTokenKind kind = GlobTokenKind::Character;
    char32_t character = 0;  // a Character's
    std::uint32_t index = 0; // a Set's or a Number's
};

struct GlobSet {
    bool negated = false;
    // In GlobTokens::ranges, from first to first + count.
    size_t first = 0;
    size_t count = 0;
};

struct GlobInteger {
    bool negative = false;
    std::u32string digits; // without leading zeros; "0" for zero
};

struct GlobNumberRange {
    GlobInteger low;
    GlobInteger high;
};

struct GlobTokens {
    bool never = false; // a name ending in '/' names a folder, and config rules are for files
    std::vector<GlobToken> tokens;
    std::vector<GlobSet> sets;
    std::vector<std::pair<char32_t, char32_t>> ranges; // each set's, low to high
    std::vector<GlobNumberRange> numbers;
};

class GlobPrefilter;

class GlobTokenizer {
public:
    // name: the section's name as written (UTF-8). tokens takes it in the memory it had.
    // prefilter, where there is one, sees each token as it is read: the first that it refuses
    // ends the reading, false, and leaves tokens unfinished.
    bool Tokenize(std::string_view name, GlobTokens* tokens,
                  const GlobPrefilter* prefilter = nullptr);

private:
    enum class Brace : unsigned char { Text, Alternatives, Number };
    struct OpenBrace {
        size_t at = 0;
        bool comma = false;
        bool nested = false;
    };

    void FindBrackets(std::u32string_view glob);
    void ClassifyBraces(std::u32string_view glob);

    // The scratch of one name, kept for the next.
    std::u32string glob_;
    std::vector<size_t> nextClose_;
    std::vector<size_t> slashes_;
    std::vector<Brace> braces_;
    std::vector<OpenBrace> openBraces_;
    // The braces not yet closed: true for alternatives, false for a brace that is text.
    std::vector<bool> groups_;
};

} // namespace eolwise::editorconfig
