#pragma once

// The reader of one config file's text: its preamble's root, its sections and their pairs.
// Nothing in the text makes it fail; a line that is not a section, a pair or a comment is
// skipped and the first such line remembered.

#include <string>
#include <string_view>
#include <vector>

namespace eolwise::editorconfig {

// The longest section name, key and value (in characters) that count; a longer one is ignored.
constexpr size_t kMaxSectionName = 1024;
constexpr size_t kMaxKey = 1024;
constexpr size_t kMaxValue = 4096;

struct Pair {
    std::string key;   // lowercased
    std::string value; // lowercased for the keys whose values are case-insensitive
};

struct Section {
    std::string name;        // as written between the brackets
    bool usable = true;      // false for a name longer than kMaxSectionName: it matches nothing
    std::vector<Pair> pairs; // in the file's order
};

struct ConfigText {
    bool root = false;
    std::vector<Section> sections;
    int firstInvalidLine = 0; // 1-based; 0 for none
};

ConfigText ReadConfigText(std::string_view text);

} // namespace eolwise::editorconfig
