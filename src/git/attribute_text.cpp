#include "git/attribute_text.h"

namespace eolwise::git {
namespace {

constexpr std::string_view kMacroMark = "[attr]";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The C-quoted text that starts at text[*at] ('"'), unquoted; *at is left past the closing
// quote. False for an escape C has not, or no closing quote.
bool Unquote(std::string_view text, size_t* at, std::string* unquoted) {
    unquoted->clear();
    static constexpr std::string_view kEscapes = "abfnrtv\\\"";
    static constexpr std::string_view kMeanings = "\a\b\f\n\r\t\v\\\"";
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
        const size_t escape = kEscapes.find(text[i]);
        const auto octal = [&](size_t k, char high) { return text[k] >= '0' && text[k] <= high; };
        if (escape != std::string_view::npos) {
            unquoted->push_back(kMeanings[escape]);
        } else if (i + 2 < text.size() && octal(i, '3') && octal(i + 1, '7') && octal(i + 2, '7')) {
            unquoted->push_back(static_cast<char>(
                ((text[i] - '0') << 6) | ((text[i + 1] - '0') << 3) | (text[i + 2] - '0')));
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

// The pattern at text[0], as a line writes it; *rest is left where its words start.
std::string_view ReadPattern(std::string_view text, std::string* scratch, size_t* rest) {
    *rest = 0;
    if (!text.empty() && text[0] == '"' && Unquote(text, rest, scratch)) {
        return *scratch;
    }
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    *rest = end;
    return text.substr(0, end);
}

// The words of text, appended to out; false, and none appended, when one names no attribute.
bool ReadWords(std::string_view text, std::vector<AttributeWord>* out) {
    const size_t before = out->size();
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
        AttributeWord parsed;
        if (word.front() == '-' || word.front() == '!') {
            parsed.state =
                word.front() == '-' ? AttributeState::Unset : AttributeState::Unspecified;
            word.remove_prefix(1);
        }
        const size_t equals = word.find('=');
        parsed.name = word.substr(0, equals);
        if (!IsAttributeName(parsed.name)) {
            out->resize(before);
            return false;
        }
        if (equals != std::string_view::npos && parsed.state == AttributeState::Set) {
            parsed.state = AttributeState::Value;
            parsed.value = word.substr(equals + 1);
        }
        out->push_back(parsed);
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

AttributeText::AttributeText(std::string text, bool macrosAllowed) : text_(std::move(text)) {
    const std::string_view all = text_;
    size_t start =
        all.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    // Room for the lines of a file of short ones, made once.
    lines_.reserve(all.size() / 32);
    std::string scratch;
    for (int number = 1; start < all.size(); ++number) {
        size_t end = all.find('\n', start);
        end = end == std::string_view::npos ? all.size() : end;
        const size_t next = end + 1;
        if (end > start && all[end - 1] == '\r') {
            --end;
        }
        const bool tooLong = end - start >= kLongestLine;
        while (start < end && IsBlank(all[start])) {
            ++start;
        }
        if (tooLong || start == end || all[start] == '#') {
            start = next;
            continue;
        }
        const std::string_view line = all.substr(start, end - start);
        // Only a line that starts with the mark, or a quote that may unquote to it, can be one.
        if (line[0] != '"' && line.compare(0, kMacroMark.size(), kMacroMark) != 0) {
            lines_.push_back(AttributeLine{static_cast<std::uint32_t>(start),
                                           static_cast<std::uint32_t>(end), number});
            start = next;
            continue;
        }
        size_t rest = 0;
        const std::string_view pattern = ReadPattern(line, &scratch, &rest);
        if (pattern.size() <= kMacroMark.size() ||
            pattern.compare(0, kMacroMark.size(), kMacroMark) != 0) {
            lines_.push_back(AttributeLine{static_cast<std::uint32_t>(start),
                                           static_cast<std::uint32_t>(end), number});
        } else {
            AttributeMacro macro;
            macro.name = pattern.substr(kMacroMark.size());
            macro.line = number;
            if (macrosAllowed && IsAttributeName(macro.name) &&
                ReadWords(line.substr(rest), &macro.words)) {
                macros_.push_back(std::move(macro));
            }
        }
        start = next;
    }
}

bool AttributeText::Pattern(const AttributeLine& line, std::string* scratch,
                            std::string_view* pattern, size_t* words) const {
    const std::string_view text = std::string_view(text_).substr(line.start, line.end - line.start);
    *pattern = ReadPattern(text, scratch, words);
    return pattern->empty() || pattern->front() != '!';
}

bool AttributeText::Words(const AttributeLine& line, size_t words,
                          std::vector<AttributeWord>* out) const {
    out->clear();
    return ReadWords(Text(line, words), out);
}

} // namespace eolwise::git
