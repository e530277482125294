#pragma once

// The reader of one attributes file's text. Reading it finds its lines (a BOM at the start and
// a CR before each LF taken as Git takes them) and skips those Git skips whatever they say:
// blank ones, comments, lines of 2048 bytes or more, and macros ("[attr]name words...") where
// macros are not allowed (the folders' own files but the top one's). Macros are read at once;
// any other line only when a lookup reaches it, so that a huge file costs a lookup little more
// than a pass over its bytes. Such a line is skipped too when its pattern is negated or one of
// its words names no attribute.

#include "git/attribute_lookup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eolwise::git {

// Lines of this many bytes or more (without their line end) are skipped.
constexpr size_t kLongestLine = 2048;

// One word of a line: "name", "-name", "!name" or "name=value", views into the text.
struct AttributeWord {
    std::string_view name;
    AttributeState state = AttributeState::Set;
    std::string_view value;
};

struct AttributeMacro {
    std::string name;
    int line = 0;                     // 1-based
    std::vector<AttributeWord> words; // in the line's order, views into the file's text
};

// A line that may give attributes: where it lies in the text.
struct AttributeLine {
    std::uint32_t start = 0; // its first byte past leading blanks
    std::uint32_t end = 0;   // past its last byte, a CR before the LF left out
    int number = 0;          // 1-based
};

class AttributeText {
public:
    AttributeText(std::string text, bool macrosAllowed);
    AttributeText(const AttributeText&) = delete;
    AttributeText& operator=(const AttributeText&) = delete;

    const std::vector<AttributeLine>& Lines() const { return lines_; }
    const std::vector<AttributeMacro>& Macros() const { return macros_; }

    // The pattern of line, unquoted (into *scratch where it was quoted), and where its words
    // start; false for a negated pattern, which Git skips.
    bool Pattern(const AttributeLine& line, std::string* scratch, std::string_view* pattern,
                 size_t* words) const;

    // The text of line from words on, as it is.
    std::string_view Text(const AttributeLine& line, size_t words) const {
        return std::string_view(text_).substr(line.start + words, line.end - line.start - words);
    }

    // The words of line from words on; false, and none, when one names no attribute.
    bool Words(const AttributeLine& line, size_t words, std::vector<AttributeWord>* out) const;

private:
    std::string text_;
    std::vector<AttributeLine> lines_;
    std::vector<AttributeMacro> macros_;
};

// The valid names are letters, digits, '-', '.' and '_', not starting with '-'.
bool IsAttributeName(std::string_view name);

} // namespace eolwise::git
