#include "git/attribute_text.h"

#include <unordered_set>

namespace eolwise::git {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kMacroMark = "[attr]";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

// The C-quoted text that starts at text[*at] ('"'), unquoted; *at is left past the closing
// quote. False for an escape C has not, or no closing quote.
bool Unquote(std::string_view text, size_t* at, std::string* unquoted) {
    unquoted->clear();
    for (size_t i = *at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c != '\\') {
            unquoted->push_back(c);
            continue;
        }
        if (++i >= text.size()) {
            return false;
        }
        static constexpr std::string_view kEscapes = "abfnrtv\\\"";
        static constexpr std::string_view kMeanings = "\a\b\f\n\r\t\v\\\"";
        const size_t escape = kEscapes.find(text[i]);
        if (escape != std::string_view::npos) {
            unquoted->push_back(kMeanings[escape]);
        } else if (text[i] >= '0' && text[i] <= '3' && i + 2 < text.size() && text[i + 1] >= '0' &&
                   text[i + 1] <= '7' && text[i + 2] >= '0' && text[i + 2] <= '7') {
            unquoted->push_back(static_cast<char>(
                ((text[i] - '0') << 6) | ((text[i + 1] - '0') << 3) | (text[i + 2] - '0')));
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

// The attribute words in text, appended to assignments; false, and none appended, when one
// names no attribute.
bool ReadAssignments(std::string_view text, std::vector<Assignment>* assignments) {
    const size_t before = assignments->size();
    for (size_t i = 0;;) {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        if (i >= text.size()) {
            return true;
        }
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) {
            ++end;
        }
        std::string_view word = text.substr(i, end - i);
        i = end;
        Assignment assignment;
        if (word.front() == '-' || word.front() == '!') {
            assignment.state =
                word.front() == '-' ? AttributeState::Unset : AttributeState::Unspecified;
            word.remove_prefix(1);
        }
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        if (!IsAttributeName(name)) {
            assignments->resize(before);
            return false;
        }
        assignment.name = name;
        if (equals != std::string_view::npos && assignment.state == AttributeState::Set) {
            assignment.state = AttributeState::Value;
            assignment.value = word.substr(equals + 1);
        }
        assignments->push_back(std::move(assignment));
    }
}

} // namespace

bool IsAttributeName(std::string_view name) {
    if (name.empty() || name.front() == '-') {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != '_') {
            return false;
        }
    }
    return true;
}

AttributeText ReadAttributeText(std::string_view text, bool macrosAllowed) {
    AttributeText result;
    std::unordered_set<std::string_view> mentioned;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::string unquoted;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() >= kLongestLine) {
            continue;
        }
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            continue;
        }
        // The pattern: C-quoted, or up to the first blank (a quote that fails to unquote
        // included).
        std::string_view pattern;
        size_t rest = i;
        if (line[i] == '"' && Unquote(line, &rest, &unquoted)) {
            pattern = unquoted;
        } else {
            rest = i;
            while (rest < line.size() && !IsBlank(line[rest])) {
                ++rest;
            }
            pattern = line.substr(i, rest - i);
        }
        const bool macro = pattern.size() > kMacroMark.size() &&
                           pattern.substr(0, kMacroMark.size()) == kMacroMark;
        if (macro) {
            const std::string_view name = pattern.substr(kMacroMark.size());
            if (!macrosAllowed || !IsAttributeName(name)) {
                continue;
            }
        } else if (!pattern.empty() && pattern.front() == '!') {
            continue;
        }
        const size_t first = result.assignments.size();
        if (!ReadAssignments(line.substr(rest), &result.assignments)) {
            continue;
        }
        const size_t count = result.assignments.size() - first;
        if (macro) {
            result.macros.push_back(AttributeMacro{std::string(pattern.substr(kMacroMark.size())),
                                                   number, first, count});
        } else {
            result.rules.push_back(AttributeRule{AttributePattern(pattern), number, first, count});
        }
    }
    // The names in the order the lines mention them, a macro's own name before its words.
    size_t rule = 0;
    size_t macro = 0;
    const auto mention = [&](const std::string& name) {
        if (mentioned.insert(name).second) {
            result.mentions.push_back(name);
        }
    };
    while (rule < result.rules.size() || macro < result.macros.size()) {
        const bool takeMacro =
            macro < result.macros.size() &&
            (rule >= result.rules.size() || result.macros[macro].line < result.rules[rule].line);
        size_t from = 0;
        size_t count = 0;
        if (takeMacro) {
            mention(result.macros[macro].name);
            from = result.macros[macro].first;
            count = result.macros[macro].count;
            ++macro;
        } else {
            from = result.rules[rule].first;
            count = result.rules[rule].count;
            ++rule;
        }
        for (size_t k = from; k < from + count; ++k) {
            mention(result.assignments[k].name);
        }
    }
    return result;
}

} // namespace eolwise::git
