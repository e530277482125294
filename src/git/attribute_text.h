#pragma once

// The reader of one attributes file's text: its lines of a pattern and the attributes it gives,
// and its macros ("[attr]name attributes..."). A line Git would skip is skipped: blank, a
// comment, a negated pattern, one of 2048 bytes or more, one with a name that is no attribute's,
// and a macro where macros are not allowed (the folders' own files, but the top one's).

#include "git/attribute_lookup.h"
#include "git/attribute_pattern.h"

#include <string>
#include <string_view>
#include <vector>

namespace eolwise::git {

// Lines of this many bytes or more (without their line end) are skipped.
constexpr size_t kLongestLine = 2048;

struct Assignment {
    std::string name;
    AttributeState state = AttributeState::Set;
    std::string value;
};

struct AttributeRule {
    AttributePattern pattern;
    int line = 0;     // 1-based
    size_t first = 0; // its assignments in AttributeText::assignments, in the line's order
    size_t count = 0;
};

struct AttributeMacro {
    std::string name;
    int line = 0;
    size_t first = 0;
    size_t count = 0;
};

struct AttributeText {
    std::vector<AttributeRule> rules;   // in the file's order
    std::vector<AttributeMacro> macros; // in the file's order
    std::vector<Assignment> assignments;
    // Every attribute name the kept lines mention, in the order of their first mention.
    std::vector<std::string> mentions;
};

// A byte order mark at the start, and a CR before each LF, are taken as Git takes them.
AttributeText ReadAttributeText(std::string_view text, bool macrosAllowed);

// The valid names are letters, digits, '-', '.' and '_', not starting with '-'.
bool IsAttributeName(std::string_view name);

} // namespace eolwise::git
