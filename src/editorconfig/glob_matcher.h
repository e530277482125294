#pragma once

// A section's glob. It becomes an automaton that is run over the path once, so that matching
// takes time proportional to the glob's length times the path's whatever the glob holds:
// nothing backtracks, and nothing recurses on how deeply its braces nest. Paths are matched
// below the config file's folder, which the caller compares as it is: its special characters
// are nothing special.

#include <string>
#include <string_view>
#include <vector>

namespace eolwise::editorconfig {

class GlobMatcher {
public:
    // name: the section's name as written (UTF-8).
    explicit GlobMatcher(std::string_view name);

    // relative: the file's path below the config file's folder, as code points with '/'
    // between names.
    bool Matches(std::u32string_view relative) const;

private:
    enum class Step : unsigned char { Split, Char, NotSlash, Any, Set, Number, Accept };
    struct Node {
        Step step = Step::Split;
        char32_t argument = 0; // the character, or the index of the set or number range
        int next = -1;         // where a consuming step goes
        int firstEdge = -1;    // the first of a split's edges, in edges_
    };
    // Where a split goes without consuming, one list a split, kept in one array.
    struct Edge {
        int target;
        int next;
    };
    struct CharSet {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    struct Integer {
        bool negative = false;
        std::u32string digits; // without leading zeros; "0" for zero
    };
    struct NumberRange {
        Integer low;
        Integer high;
    };

    void Compile(const std::u32string& glob, bool anchored);
    size_t NumberEnd(std::u32string_view text, size_t start, const std::vector<size_t>& digitsEnd,
                     const NumberRange& range) const;

    bool never_ = false;
    int start_ = 0;
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::vector<CharSet> sets_;
    std::vector<NumberRange> numbers_;
};

// GlobMatcher(name).Matches(relative), without compiling a name that can't match.
bool GlobMatches(std::string_view name, std::u32string_view relative);

} // namespace eolwise::editorconfig
