#include "editorconfig/config_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace eolwise::editorconfig {
namespace {

// The keys whose values compare without case, and so are lowercased as read.
constexpr std::string_view kCaseInsensitiveKeys[] = {
    "end_of_line",
    "indent_style",
    "indent_size",
    "insert_final_newline",
    "trim_trailing_whitespace",
    "charset",
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool IsCaseInsensitiveKey(std::string_view key) {
    return std::find(std::begin(kCaseInsensitiveKeys), std::end(kCaseInsensitiveKeys), key) !=
           std::end(kCaseInsensitiveKeys);
}

// Characters, not bytes: a name of 1024 accented letters is still within the limit. A text of
// no more bytes than that needs no count.
bool WithinCharacters(std::string_view text, size_t limit) {
    return text.size() <= limit ||
           static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
           })) <= limit;
}

// Where the first line of text ends, four bytes at a look: the C runtime's search goes a byte
// at a time under Wine, and a config may be a megabyte.
size_t LineEnd(std::string_view text) {
    constexpr std::uint32_t kOnes = 0x01010101u;
    constexpr std::uint32_t kHighs = 0x80808080u;
    constexpr std::uint32_t kNewlines = 0x0A0A0A0Au;
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, text.data() + i, 4);
        // Some byte of word is a newline: some byte of this is zero.
        const std::uint32_t x = word ^ kNewlines;
        if (((x - kOnes) & ~x & kHighs) != 0) {
            break;
        }
    }
    return text.find('\n', i);
}

} // namespace

ConfigText ReadConfigText(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        text.remove_prefix(kBom.size());
    }
    ConfigText config;
    int number = 0;
    while (!text.empty()) {
        const size_t end = LineEnd(text);
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            Section section;
            section.name = std::string(line.substr(1, line.size() - 2));
            section.usable = WithinCharacters(section.name, kMaxSectionName);
            config.sections.push_back(std::move(section));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            if (config.firstInvalidLine == 0) {
                config.firstInvalidLine = number;
            }
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (!WithinCharacters(key, kMaxKey) || !WithinCharacters(value, kMaxValue)) {
            continue;
        }
        Pair pair{Lowercase(key), std::string(value)};
        if (IsCaseInsensitiveKey(pair.key)) {
            pair.value = Lowercase(pair.value);
        }
        if (!config.sections.empty()) {
            config.sections.back().pairs.push_back(std::move(pair));
        } else if (pair.key == "root") {
            config.root = Lowercase(pair.value) == "true";
        }
    }
    return config;
}

} // namespace eolwise::editorconfig
