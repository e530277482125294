#pragma once

// A section's glob. It becomes an automaton that is run over the path once, so that matching
// takes time proportional to the glob's length times the path's whatever the glob holds:
// nothing backtracks, and nothing recurses on how deeply its braces nest. Paths are matched
// below the config file's folder, which the caller compares as it is: its special characters
// are nothing special.
//
// The automaton's states are the places between the glob's characters, one bit each, in the
// glob's order: a character moves a state to the next place, a star keeps it where it is, and
// braces and "**/" add moves that consume nothing, each to a later place. So one step over
// the path is a few operations a word of 32 states, and one pass over those moves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eolwise::editorconfig {

class GlobMatcher {
public:
    GlobMatcher() = default;
    // name: the section's name as written (UTF-8).
    explicit GlobMatcher(std::string_view name);

    // Compiles name in place of the glob before, in the memory that one had.
    void Compile(std::string_view name);

    // relative: the file's path below the config file's folder, as code points with '/'
    // between names. The run keeps its states in the matcher: one thread at a time.
    bool Matches(std::u32string_view relative) const;

private:
    using Word = std::uint32_t;
    static constexpr int kWordBits = 32;

    struct CharSet {
        int place = 0;
        bool negated = false;
        // In ranges_, from first to first + count.
        size_t first = 0;
        size_t count = 0;
    };
    struct Integer {
        bool negative = false;
        std::u32string digits; // without leading zeros; "0" for zero
    };
    struct NumberRange {
        int place = 0;
        Integer low;
        Integer high;
    };
    // A move that consumes nothing; kept in the order of their targets.
    struct Move {
        int from = 0;
        int to = 0;
    };
    // The braces not yet closed: where alternatives fork, or -1 for a plain-text brace, and
    // where their ends start in ends_.
    struct Group {
        int fork = -1;
        size_t firstEnd = 0;
    };
    enum class Brace : unsigned char { Text, Alternatives, Number };
    struct OpenBrace {
        size_t at = 0;
        bool comma = false;
        bool nested = false;
    };

    // pathAscii: the ASCII characters of the one path to be matched, one bit each, or null;
    // a glob that needs one the path lacks is left as one that never matches.
    void Compile(std::string_view name, const Word* pathAscii);
    // false when it met a character of the glob that pathAscii lacks.
    bool Build(std::u32string_view glob, bool anchored, const Word* pathAscii);
    void FindBrackets(std::u32string_view glob);
    void ClassifyBraces(std::u32string_view glob);
    size_t NumberEnd(std::u32string_view text, size_t start, const NumberRange& range) const;
    const Word* CharacterMask(char32_t c) const;

    bool never_ = false;
    int places_ = 0;
    size_t words_ = 0;
    int accept_ = 0;
    std::u32string glob_;
    // The places whose next character is a given one, and those characters; a bit for each
    // character's value modulo 32, so that most characters of the path are known to be in no
    // place without a look.
    std::vector<int> literalPlaces_;
    std::u32string literalCharacters_;
    Word literalHashes_ = 0;
    std::vector<CharSet> sets_;
    std::vector<std::pair<char32_t, char32_t>> ranges_;
    std::vector<NumberRange> numbers_;
    std::vector<Move> moves_;
    // One bit a place: those that '?' leaves on any character but '/', those that a '*' keeps
    // on any but '/', and those that a "**" keeps on any.
    std::vector<Word> anyButSlash_;
    std::vector<Word> starLoops_;
    std::vector<Word> anyLoops_;

    // Compiling's scratch, kept for the next glob.
    std::vector<size_t> nextClose_;
    std::vector<size_t> slashes_;
    std::vector<Brace> braces_;
    std::vector<OpenBrace> openBraces_;
    std::vector<Group> groups_;
    std::vector<int> ends_;

    // Matching's scratch: the states now and next, the masks of the path's characters made
    // as they are met (and one for a step alone), the runs of digits, and the states that
    // number ranges enter later.
    mutable std::vector<Word> now_;
    mutable std::vector<Word> next_;
    mutable std::vector<Word> masks_;
    mutable std::vector<int> asciiMask_;
    mutable std::vector<std::pair<char32_t, int>> otherMasks_;
    mutable std::vector<Word> passing_;
    mutable std::vector<size_t> digitsEnd_;
    mutable std::vector<std::pair<size_t, int>> later_;

    friend bool GlobMatches(std::string_view name, std::u32string_view relative,
                            GlobMatcher* matcher);
};

// GlobMatcher(name).Matches(relative), without compiling a name that can't match; matcher is
// compiled anew, its memory reused.
bool GlobMatches(std::string_view name, std::u32string_view relative, GlobMatcher* matcher);

} // namespace eolwise::editorconfig
