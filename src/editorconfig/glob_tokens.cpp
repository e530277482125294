#include "editorconfig/glob_tokens.h"

#include "editorconfig/code_points.h"
#include "editorconfig/glob_prefilter.h"

#include <algorithm>

namespace eolwise::editorconfig {
namespace {

constexpr size_t kNone = std::u32string::npos;

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// What a '[' opens: a set; plain text up to its ']', for a set that would hold a '/'; or, when
// nothing closes it, a plain '[' alone. A ']' first in the set is one of its characters.
enum class Bracket { Set, Text, Alone };

// The kind of the bracket that opens at open, and its end, just past its ']'. nextClose holds
// for each place the next ']' that no backslash escapes, slashes the '/' before each place.
Bracket ScanBracket(std::u32string_view glob, const std::vector<size_t>& nextClose,
                    const std::vector<size_t>& slashes, size_t open, size_t* end) {
    size_t first = open + 1;
    if (first < glob.size() && glob[first] == '!') {
        ++first;
    }
    // The first character is a member even when it is a ']'.
    const size_t close = first < glob.size() ? nextClose[first + 1] : kNone;
    if (close == kNone) {
        return Bracket::Alone;
    }
    *end = close + 1;
    return slashes[close] != slashes[first] ? Bracket::Text : Bracket::Set;
}

bool IsInteger(std::u32string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// "{N1..N2}" with integers; body is what lies between the braces.
bool IsNumberRange(std::u32string_view body) {
    const size_t dots = body.find(U"..");
    return dots != kNone && IsInteger(body.substr(0, dots)) && IsInteger(body.substr(dots + 2));
}

GlobInteger ReadInteger(std::u32string_view text) {
    GlobInteger value;
    if (text.front() == '+' || text.front() == '-') {
        value.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const size_t first = text.find_first_not_of('0');
    value.digits = first == kNone ? U"0" : std::u32string(text.substr(first));
    value.negative = value.negative && value.digits != U"0";
    return value;
}

} // namespace

// The brackets of one glob, found in one pass each way, so that no glob costs more than its
// length to scan.
void GlobTokenizer::FindBrackets(std::u32string_view glob) {
    nextClose_.assign(glob.size() + 1, kNone);
    slashes_.assign(glob.size() + 1, 0);
    size_t backslashes = 0;
    for (size_t i = 0; i < glob.size(); ++i) {
        if (glob[i] == ']' && backslashes % 2 == 0) {
            nextClose_[i] = i;
        }
        backslashes = glob[i] == '\\' ? backslashes + 1 : 0;
        slashes_[i + 1] = slashes_[i] + (glob[i] == '/' ? 1 : 0);
    }
    for (size_t i = glob.size(); i-- > 0;) {
        if (nextClose_[i] == kNone) {
            nextClose_[i] = nextClose_[i + 1];
        }
    }
}

// For each '{' of the glob, what it stands for, by a walk that keeps its own stack. Braces that
// don't pair up anywhere in the glob leave every brace of it plain text.
void GlobTokenizer::ClassifyBraces(std::u32string_view glob) {
    braces_.assign(glob.size(), Brace::Text);
    openBraces_.clear();
    const auto allText = [this] { std::fill(braces_.begin(), braces_.end(), Brace::Text); };
    for (size_t i = 0; i < glob.size(); ++i) {
        const char32_t c = glob[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            size_t end = 0;
            if (ScanBracket(glob, nextClose_, slashes_, i, &end) != Bracket::Alone) {
                i = end - 1;
            }
        } else if (c == '{') {
            if (!openBraces_.empty()) {
                openBraces_.back().nested = true;
            }
            // Records are made in place: a copy of a whole one, written a field at a time,
            // costs more than the rest of the walk.
            OpenBrace& open = openBraces_.emplace_back();
            open.at = i;
        } else if (c == ',' && !openBraces_.empty()) {
            openBraces_.back().comma = true;
        } else if (c == '}') {
            if (openBraces_.empty()) {
                allText();
                return;
            }
            const OpenBrace open = openBraces_.back();
            openBraces_.pop_back();
            // A number range holds no braces, so only the innermost pairs are read for one.
            if (open.comma) {
                braces_[open.at] = Brace::Alternatives;
            } else if (!open.nested && IsNumberRange(glob.substr(open.at + 1, i - open.at - 1))) {
                braces_[open.at] = Brace::Number;
            }
        }
    }
    if (!openBraces_.empty()) {
        allText();
    }
}

bool GlobTokenizer::Tokenize(std::string_view name, GlobTokens* out,
                             const GlobPrefilter* prefilter) {
    CodePointsFromUtf8(name, &glob_);
    out->never = false;
    out->tokens.clear();
    out->sets.clear();
    out->ranges.clear();
    out->numbers.clear();
    if (!glob_.empty() && glob_.back() == '/') {
        out->never = true;
        return true;
    }
    groups_.clear();
    // Alternatives now open, in which a character is one choice among others.
    int openAlternatives = 0;
    bool admitted = true;
    const auto add = [&](GlobTokenKind kind, char32_t character = 0, size_t index = 0) {
        GlobToken& token = out->tokens.emplace_back();
        token.kind = kind;
        token.character = character;
        token.index = static_cast<std::uint32_t>(index);
        admitted =
            admitted && (prefilter == nullptr || prefilter->Admits(token, openAlternatives > 0));
    };
    const auto character = [&](char32_t c) { add(GlobTokenKind::Character, c); };

    // A name holding a '/' is matched from the config file's folder; one without matches at
    // any depth, as if "**/" led it.
    std::u32string_view glob = glob_;
    const bool anchored = glob.find('/') != kNone;
    if (anchored && glob.front() == '/') {
        glob.remove_prefix(1);
    }
    if (!anchored) {
        add(GlobTokenKind::AnyFolders);
    }
    // Brackets and braces are looked at only in a glob that has them.
    if (glob.find('[') != kNone) {
        FindBrackets(glob);
    }
    const bool braces = glob.find('{') != kNone;
    if (braces) {
        ClassifyBraces(glob);
    }
    for (size_t i = 0; i < glob.size() && admitted; ++i) {
        const char32_t c = glob[i];
        size_t past = 0;
        const Bracket bracket =
            c == '[' ? ScanBracket(glob, nextClose_, slashes_, i, &past) : Bracket::Alone;
        if (c == '\\') {
            character(i + 1 < glob.size() ? glob[++i] : c);
        } else if (bracket == Bracket::Text) {
            character(c);
            for (++i; i < past; ++i) {
                character(glob[i] == '\\' && i + 1 < past ? glob[++i] : glob[i]);
            }
            --i;
        } else if (bracket == Bracket::Set) {
            const size_t end = past - 1;
            GlobSet set;
            set.first = out->ranges.size();
            size_t k = i + 1;
            if (glob[k] == '!') {
                set.negated = true;
                ++k;
            }
            const auto member = [&]() {
                return glob[k] == '\\' && k + 1 < end ? glob[++k] : glob[k];
            };
            while (k < end) {
                const char32_t low = member();
                ++k;
                char32_t high = low;
                if (k + 1 < end && glob[k] == '-') {
                    ++k;
                    high = member();
                    ++k;
                }
                out->ranges.emplace_back(low, high);
            }
            set.count = out->ranges.size() - set.first;
            add(GlobTokenKind::Set, 0, out->sets.size());
            out->sets.push_back(set);
            i = end;
        } else if (c == '{' && braces && braces_[i] == Brace::Number) {
            const size_t close = glob.find('}', i);
            const std::u32string_view body = glob.substr(i + 1, close - i - 1);
            const size_t dots = body.find(U"..");
            add(GlobTokenKind::Number, 0, out->numbers.size());
            out->numbers.push_back(GlobNumberRange{ReadInteger(body.substr(0, dots)),
                                                   ReadInteger(body.substr(dots + 2))});
            i = close;
        } else if (c == '{') {
            const bool alternatives = braces && braces_[i] == Brace::Alternatives;
            if (alternatives) {
                add(GlobTokenKind::Open);
                ++openAlternatives;
            } else {
                character(c);
            }
            // A brace that is text still pairs with its '}', so that this one closes no
            // alternatives.
            groups_.push_back(alternatives);
        } else if (c == ',' && !groups_.empty() && groups_.back()) {
            add(GlobTokenKind::Separator);
        } else if (c == '}' && !groups_.empty()) {
            const bool alternatives = groups_.back();
            groups_.pop_back();
            if (alternatives) {
                --openAlternatives;
                add(GlobTokenKind::Close);
            } else {
                character(c);
            }
        } else if (c == '*') {
            size_t stars = 1;
            while (i + stars < glob.size() && glob[i + stars] == '*') {
                ++stars;
            }
            // At the start, the '/' before is the one after the folder.
            const bool slashBefore =
                i == 0 || (glob[i - 1] == '/' && (i < 2 || glob[i - 2] != '\\'));
            const bool slashAfter = i + stars < glob.size() && glob[i + stars] == '/';
            if (stars >= 2 && slashBefore && slashAfter) {
                // "/**/" also matches a single '/': the '/' before is already taken.
                add(GlobTokenKind::AnyFolders);
                ++i;
            } else {
                add(stars >= 2 ? GlobTokenKind::AnyRun : GlobTokenKind::Star);
            }
            i += stars - 1;
        } else if (c == '?') {
            add(GlobTokenKind::AnyCharacter);
        } else {
            character(c);
        }
    }
    return admitted;
}

} // namespace eolwise::editorconfig
