#include "git/config_reader.h"

namespace eolwise::git {
namespace {

constexpr int kEnd = -1;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsAlpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsKeyCharacter(int c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '-';
}

char Lower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// The text as Git's reader sees it: CR LF as one line end, and a line end after the last byte.
class Source {
public:
    explicit Source(std::string_view text) : text_(text) {}

    // Git's reader counts a line at each end it meets, the text's end too (again at each
    // read past it), and reports the count where it stops; where a line ends too soon, it
    // takes that one back (StepBack).
    int Next() {
        if (at_ == text_.size()) {
            ended_ = true;
            ++line_;
            return '\n';
        }
        int c = static_cast<unsigned char>(text_[at_++]);
        if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
            c = text_[at_++];
        }
        if (c == '\n') {
            ++line_;
        }
        return c;
    }

    // Whether the last Next gave the line end that follows the text.
    bool AtEnd() const { return ended_; }
    // The line the next character is on.
    int line() const { return line_; }
    void StepBack() { --line_; }
    void Skip(size_t count) { at_ += count; }
    std::string_view Rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    bool ended_ = false;
};

// A value after '=': false where its quotes stay open or it holds an escape Git refuses.
bool ReadValue(Source& source, std::string* value) {
    bool quoted = false;
    bool comment = false;
    size_t spaces = 0;
    for (;;) {
        int c = source.Next();
        if (c == '\n') {
            if (quoted) {
                source.StepBack();
            }
            return !quoted;
        }
        if (comment) {
            continue;
        }
        if (IsSpace(c) && !quoted) {
            if (!value->empty()) {
                ++spaces;
            }
            continue;
        }
        if (!quoted && (c == ';' || c == '#')) {
            comment = true;
            continue;
        }
        value->append(spaces, ' ');
        spaces = 0;
        if (c == '\\') {
            c = source.Next();
            switch (c) {
            case '\n':
                continue;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'n':
                c = '\n';
                break;
            case '\\':
            case '"':
                break;
            default:
                return false;
            }
            value->push_back(static_cast<char>(c));
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        value->push_back(static_cast<char>(c));
    }
}

// The rest of '[section "subsection"]' after the section's name and the blank c.
bool ReadSubsection(Source& source, int c, std::string* name) {
    do {
        if (c == '\n') {
            source.StepBack();
            return false;
        }
        c = source.Next();
    } while (IsSpace(c));
    if (c != '"') {
        return false;
    }
    name->push_back('.');
    for (;;) {
        c = source.Next();
        if (c == '\n') {
            source.StepBack();
            return false;
        }
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            c = source.Next();
            if (c == '\n') {
                source.StepBack();
                return false;
            }
        }
        name->push_back(static_cast<char>(c));
    }
    return source.Next() == ']';
}

// A section's header after its '['.
bool ReadSection(Source& source, std::string* name) {
    for (;;) {
        const int c = source.Next();
        if (source.AtEnd()) {
            return false;
        }
        if (c == ']') {
            return true;
        }
        if (IsSpace(c)) {
            return ReadSubsection(source, c, name);
        }
        if (!IsKeyCharacter(c) && c != '.') {
            return false;
        }
        name->push_back(Lower(c));
    }
}

} // namespace

int ReadConfigText(std::string_view text, const std::wstring& file,
                   const std::function<void(const ConfigEntry&)>& found) {
    Source source(text);
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        source.Skip(kBom.size());
    }
    std::string section;
    bool comment = false;
    ConfigEntry entry;
    entry.value.file = file;
    for (;;) {
        int c = source.Next();
        if (c == '\n') {
            if (source.AtEnd()) {
                return 0;
            }
            comment = false;
            continue;
        }
        if (comment || IsSpace(c)) {
            continue;
        }
        if (c == '#' || c == ';') {
            comment = true;
            continue;
        }
        if (c == '[') {
            section.clear();
            if (!ReadSection(source, &section) || section.empty()) {
                return source.line();
            }
            section.push_back('.');
            continue;
        }
        if (!IsAlpha(c)) {
            return source.line();
        }
        const int line = source.line();
        entry.key = section;
        entry.key.push_back(Lower(c));
        for (;;) {
            c = source.Next();
            if (source.AtEnd() || !IsKeyCharacter(c)) {
                break;
            }
            entry.key.push_back(Lower(c));
        }
        while (c == ' ' || c == '\t') {
            c = source.Next();
        }
        entry.value.value.clear();
        entry.value.bare = c == '\n';
        if (!entry.value.bare && (c != '=' || !ReadValue(source, &entry.value.value))) {
            return source.line();
        }
        entry.value.line = line;
        found(entry);
    }
}

} // namespace eolwise::git
