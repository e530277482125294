#pragma once

// A section's glob as an automaton, which one run takes over the path once, so that matching
// takes time proportional to the glob's length times the path's whatever the glob holds:
// nothing backtracks, and nothing recurses on how deeply its braces nest. Paths are matched
// below the config file's folder, which the caller compares as it is: its special characters
// are nothing special.
//
// The states are the places between the glob's steps, one bit each, in the glob's order: a
// character moves a state to the next place, a star keeps it where it is, and braces and "**/"
// add moves that consume nothing, each to a later place. So one step over the path is a few
// operations a word of 32 states, and one pass over those moves.

#include "editorconfig/glob_tokens.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eolwise::editorconfig {

class GlobAutomaton {
public:
    using Word = std::uint32_t;
    static constexpr int kWordBits = 32;

private:
    friend class GlobCompiler;
    friend class GlobRun;

    struct CharSet {
        int place = 0;
        GlobSet set;
    };
    struct NumberRange {
        int place = 0;
        GlobNumberRange range;
    };
    // A move that consumes nothing; kept in the order of their targets.
    struct Move {
        int from = 0;
        int to = 0;
    };

    bool never_ = false;
    int places_ = 0;
    size_t words_ = 0;
    int accept_ = 0;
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
};

} // namespace eolwise::editorconfig
