#include "editorconfig/glob_matcher.h"

#include "editorconfig/code_points.h"

#include <algorithm>

namespace eolwise::editorconfig {
namespace {

constexpr size_t kNone = std::u32string::npos;
// What CharacterMask keeps for a character: its mask's index, or one of these.
constexpr int kMaskUnmade = -2;
constexpr int kMaskEmpty = -1;
constexpr size_t kMostKeptOthers = 64;

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

template <typename Word> bool TestBit(const Word* bits, int place) {
    constexpr int kBits = 8 * sizeof(Word);
    return ((bits[place / kBits] >> (place % kBits)) & 1) != 0;
}

template <typename Word> void SetBit(Word* bits, int place) {
    constexpr int kBits = 8 * sizeof(Word);
    bits[place / kBits] |= Word(1) << (place % kBits);
}

// Sets the bit of place, growing bits to hold it.
template <typename Word> void SetGrowing(std::vector<Word>* bits, int place) {
    constexpr int kBits = 8 * sizeof(Word);
    if (static_cast<size_t>(place / kBits) >= bits->size()) {
        bits->resize(place / kBits + 1, 0);
    }
    SetBit(bits->data(), place);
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

// -1, 0 or 1 as a is less than, equal to or greater than b, for digits without leading zeros.
int CompareMagnitudes(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

GlobMatcher::GlobMatcher(std::string_view name) {
    Compile(name);
}

void GlobMatcher::Compile(std::string_view name) {
    Compile(name, nullptr);
}

void GlobMatcher::Compile(std::string_view name, const Word* pathAscii) {
    CodePointsFromUtf8(name, &glob_);
    never_ = false;
    places_ = 0;
    words_ = 0;
    accept_ = 0;
    literalPlaces_.clear();
    literalCharacters_.clear();
    literalHashes_ = 0;
    sets_.clear();
    ranges_.clear();
    numbers_.clear();
    moves_.clear();
    anyButSlash_.clear();
    starLoops_.clear();
    anyLoops_.clear();
    // A name ending in '/' names a folder, and config rules are for files.
    if (!glob_.empty() && glob_.back() == '/') {
        never_ = true;
        return;
    }
    std::u32string_view glob = glob_;
    const bool anchored = glob.find('/') != kNone;
    if (anchored && glob.front() == '/') {
        glob.remove_prefix(1);
    }
    if (!Build(glob, anchored, pathAscii)) {
        never_ = true;
        return;
    }
    words_ = (static_cast<size_t>(places_) + kWordBits - 1) / kWordBits;
    anyButSlash_.resize(words_, 0);
    starLoops_.resize(words_, 0);
    anyLoops_.resize(words_, 0);
}

// The brackets of one glob, found in one pass each way, so that no glob costs more than its
// length to scan.
void GlobMatcher::FindBrackets(std::u32string_view glob) {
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
void GlobMatcher::ClassifyBraces(std::u32string_view glob) {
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
            // Made in place, as in Build.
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

bool GlobMatcher::Build(std::u32string_view glob, bool anchored, const Word* pathAscii) {
    int current = 0;
    places_ = 1;
    // Braces of alternatives now open: outside them, every match takes each character that
    // the glob names, so a path without one of them is refused as soon as it is met.
    int alternatives = 0;
    bool refused = false;
    // Records are made in place: a copy of a whole one, written a field at a time, costs
    // more than the rest of the walk.
    const auto move = [this](int from, int to) {
        Move& added = moves_.emplace_back();
        added.from = from;
        added.to = to;
    };
    const auto open = [this](int fork) {
        Group& group = groups_.emplace_back();
        group.fork = fork;
        group.firstEnd = ends_.size();
    };
    // Each consuming step leads from the current place to a new one, the next in order.
    const auto advance = [&] { current = places_++; };
    const auto literal = [&](char32_t c) {
        literalPlaces_.push_back(current);
        literalCharacters_.push_back(c);
        literalHashes_ |= Word(1) << (c % kWordBits);
        advance();
    };
    // A character that the glob itself names, unlike the '/' that "**/" may leave out.
    const auto named = [&](char32_t c) {
        refused = refused ||
                  (pathAscii != nullptr && alternatives == 0 && c < 128 && !TestBit(pathAscii, c));
        literal(c);
    };
    // A place keeps one loop; a second one gets a place of its own.
    const auto loop = [&](std::vector<Word>* loops) {
        if ((static_cast<size_t>(current / kWordBits) < starLoops_.size() &&
             TestBit(starLoops_.data(), current)) ||
            (static_cast<size_t>(current / kWordBits) < anyLoops_.size() &&
             TestBit(anyLoops_.data(), current))) {
            const int from = current;
            advance();
            move(from, current);
        }
        SetGrowing(loops, current);
    };
    // Nothing, or any run that ends in '/': what "**/" matches.
    const auto anyFolders = [&] {
        const int from = current;
        advance();
        move(from, current);
        SetGrowing(&anyLoops_, current);
        literal('/');
        move(from, current);
    };

    if (!anchored) {
        anyFolders();
    }
    // Brackets and braces are looked at only in a glob that has them.
    if (glob.find('[') != kNone) {
        FindBrackets(glob);
    }
    const bool braces = glob.find('{') != kNone;
    if (braces) {
        ClassifyBraces(glob);
    }
    groups_.clear();
    ends_.clear();
    for (size_t i = 0; i < glob.size() && !refused; ++i) {
        const char32_t c = glob[i];
        size_t past = 0;
        const Bracket bracket =
            c == '[' ? ScanBracket(glob, nextClose_, slashes_, i, &past) : Bracket::Alone;
        if (c == '\\') {
            named(i + 1 < glob.size() ? glob[++i] : c);
        } else if (bracket == Bracket::Text) {
            named(c);
            for (++i; i < past; ++i) {
                named(glob[i] == '\\' && i + 1 < past ? glob[++i] : glob[i]);
            }
            --i;
        } else if (bracket == Bracket::Set) {
            const size_t end = past - 1;
            CharSet set;
            set.place = current;
            set.first = ranges_.size();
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
                ranges_.emplace_back(low, high);
            }
            set.count = ranges_.size() - set.first;
            sets_.push_back(set);
            advance();
            i = end;
        } else if (c == '{' && braces && braces_[i] == Brace::Number) {
            const size_t close = glob.find('}', i);
            const std::u32string_view body = glob.substr(i + 1, close - i - 1);
            const size_t dots = body.find(U"..");
            const auto integer = [](std::u32string_view text) {
                Integer value;
                if (text.front() == '+' || text.front() == '-') {
                    value.negative = text.front() == '-';
                    text.remove_prefix(1);
                }
                const size_t first = text.find_first_not_of('0');
                value.digits = first == kNone ? U"0" : std::u32string(text.substr(first));
                value.negative = value.negative && value.digits != U"0";
                return value;
            };
            numbers_.push_back(NumberRange{current, integer(body.substr(0, dots)),
                                           integer(body.substr(dots + 2))});
            advance();
            i = close;
        } else if (c == '{') {
            if (braces && braces_[i] == Brace::Alternatives) {
                open(current);
                ++alternatives;
                const int fork = current;
                advance();
                move(fork, current);
            } else {
                named(c);
                open(-1);
            }
        } else if (c == ',' && !groups_.empty() && groups_.back().fork >= 0) {
            ends_.push_back(current);
            advance();
            move(groups_.back().fork, current);
        } else if (c == '}' && !groups_.empty()) {
            const Group group = groups_.back();
            groups_.pop_back();
            if (group.fork >= 0) {
                --alternatives;
                const int last = current;
                advance();
                for (size_t k = group.firstEnd; k < ends_.size(); ++k) {
                    move(ends_[k], current);
                }
                move(last, current);
                ends_.resize(group.firstEnd);
            } else {
                named(c);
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
                // "/**/" also matches a single '/': the '/' before is already consumed.
                anyFolders();
                ++i;
            } else {
                loop(stars >= 2 ? &anyLoops_ : &starLoops_);
            }
            i += stars - 1;
        } else if (c == '?') {
            SetGrowing(&anyButSlash_, current);
            advance();
        } else {
            named(c);
        }
    }
    accept_ = current;
    return !refused;
}

size_t GlobMatcher::NumberEnd(std::u32string_view text, size_t start,
                              const NumberRange& range) const {
    size_t first = start;
    bool negative = false;
    if (first < text.size() && (text[first] == '+' || text[first] == '-')) {
        negative = text[first] == '-';
        ++first;
    }
    if (first >= text.size() || !IsDigit(text[first])) {
        return kNone;
    }
    // The whole run of digits, written plainly: no leading zero.
    const size_t end = digitsEnd_[first];
    const std::u32string_view digits = text.substr(first, end - first);
    if (digits.size() > 1 && digits.front() == '0') {
        return kNone;
    }
    negative = negative && digits != U"0";
    const auto compare = [&](const Integer& bound) {
        if (negative != bound.negative) {
            return negative ? -1 : 1;
        }
        const int magnitude = CompareMagnitudes(digits, bound.digits);
        return negative ? -magnitude : magnitude;
    };
    return compare(range.low) >= 0 && compare(range.high) <= 0 ? end : kNone;
}

// The places whose next character is c, made the first time the path holds c; null for none.
// Characters past ASCII are kept for the first few that the path holds; past them a mask is
// made for the step alone, so that a path of many different ones costs no more than the glob's
// length a character.
const GlobMatcher::Word* GlobMatcher::CharacterMask(char32_t c) const {
    if (((literalHashes_ >> (c % kWordBits)) & 1) == 0) {
        return nullptr;
    }
    int* index = nullptr;
    if (c < asciiMask_.size()) {
        index = &asciiMask_[c];
    } else {
        auto other = std::lower_bound(
            otherMasks_.begin(), otherMasks_.end(), c,
            [](const std::pair<char32_t, int>& entry, char32_t key) { return entry.first < key; });
        if (other != otherMasks_.end() && other->first == c) {
            index = &other->second;
        } else if (otherMasks_.size() < kMostKeptOthers) {
            index = &otherMasks_.insert(other, {c, kMaskUnmade})->second;
        }
    }
    if (index != nullptr && *index != kMaskUnmade) {
        return *index == kMaskEmpty ? nullptr : masks_.data() + *index * words_;
    }
    std::vector<Word>& into = index != nullptr ? masks_ : passing_;
    const size_t at = index != nullptr ? masks_.size() : 0;
    into.resize(at + words_);
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(at), into.end(), 0);
    bool any = false;
    for (size_t k = 0; k < literalCharacters_.size(); ++k) {
        if (literalCharacters_[k] == c) {
            SetBit(into.data() + at, literalPlaces_[k]);
            any = true;
        }
    }
    if (index != nullptr) {
        *index = any ? static_cast<int>(at / words_) : kMaskEmpty;
        if (!any) {
            masks_.resize(at);
        }
    }
    return any ? into.data() + at : nullptr;
}

bool GlobMatcher::Matches(std::u32string_view text) const {
    if (never_) {
        return false;
    }
    // Only a glob with number ranges needs the runs of digits and the states entered later.
    if (!numbers_.empty()) {
        digitsEnd_.assign(text.size() + 1, text.size());
        for (size_t i = text.size(); i-- > 0;) {
            digitsEnd_[i] = IsDigit(text[i]) ? digitsEnd_[i + 1] : i;
        }
    }
    later_.clear();
    masks_.clear();
    asciiMask_.assign(128, kMaskUnmade);
    otherMasks_.clear();
    now_.assign(words_, 0);
    next_.assign(words_, 0);
    Word* now = now_.data();
    Word* next = next_.data();
    // The words past these hold no state: a step looks at no more than one word further.
    size_t nowWords = 1;
    size_t nextWords = 0;
    const auto enter = [](Word* states, size_t* used, int place) {
        SetBit(states, place);
        *used = std::max(*used, static_cast<size_t>(place / kWordBits) + 1);
    };
    SetBit(now, 0);
    for (size_t position = 0;; ++position) {
        if (!later_.empty()) {
            size_t kept = 0;
            for (const std::pair<size_t, int>& entry : later_) {
                if (entry.first == position) {
                    enter(now, &nowWords, entry.second);
                } else {
                    later_[kept++] = entry;
                }
            }
            later_.resize(kept);
        }
        // Moves come in the order of their targets, each to a later place: one pass takes
        // every state as far as consuming nothing takes it.
        for (const Move& move : moves_) {
            if (TestBit(now, move.from)) {
                enter(now, &nowWords, move.to);
            }
        }
        if (position == text.size()) {
            return TestBit(now, accept_);
        }
        const char32_t c = text[position];
        const Word* characters = CharacterMask(c);
        const Word slash = c == '/' ? 0 : ~Word(0);
        const size_t words = std::min(words_, nowWords + 1);
        Word carry = 0;
        size_t used = 0;
        for (size_t w = 0; w < words; ++w) {
            const Word state = now[w];
            const Word moving =
                state & ((anyButSlash_[w] & slash) | (characters ? characters[w] : 0));
            const Word staying = state & (anyLoops_[w] | (starLoops_[w] & slash));
            next[w] = (moving << 1) | carry | staying;
            carry = moving >> (kWordBits - 1);
            used = next[w] != 0 ? w + 1 : used;
        }
        std::fill(next + words, next + std::max(words, nextWords), 0);
        nextWords = used;
        for (const CharSet& set : sets_) {
            if (!TestBit(now, set.place)) {
                continue;
            }
            const auto first = ranges_.begin() + static_cast<std::ptrdiff_t>(set.first);
            const bool inside = std::any_of(first, first + static_cast<std::ptrdiff_t>(set.count),
                                            [c](const std::pair<char32_t, char32_t>& range) {
                                                return range.first <= c && c <= range.second;
                                            });
            if (inside != set.negated) {
                enter(next, &nextWords, set.place + 1);
            }
        }
        for (const NumberRange& range : numbers_) {
            if (TestBit(now, range.place)) {
                const size_t end = NumberEnd(text, position, range);
                if (end != kNone) {
                    later_.emplace_back(end, range.place + 1);
                }
            }
        }
        if (nextWords == 0 && later_.empty()) {
            return false;
        }
        std::swap(now, next);
        std::swap(nowWords, nextWords);
    }
}

bool GlobMatches(std::string_view name, std::u32string_view relative, GlobMatcher* matcher) {
    // The plain characters that end the name end every path it matches: most names are
    // refused by them alone, before any compiling. A '/' that starts them may be the one
    // before the path, which "/name" and "**/name" stand for.
    size_t start = name.size();
    while (start > 0 && std::string_view("*?[]{}\\").find(name[start - 1]) == kNone) {
        --start;
    }
    if (start < name.size() && name[start] == '/') {
        ++start;
    }
    std::u32string& ending = matcher->glob_;
    CodePointsFromUtf8(name.substr(start), &ending);
    if (relative.size() < ending.size() ||
        relative.substr(relative.size() - ending.size()) != ending) {
        return false;
    }
    GlobMatcher::Word pathAscii[128 / GlobMatcher::kWordBits] = {};
    for (const char32_t c : relative) {
        if (c < 128) {
            SetBit(pathAscii, static_cast<int>(c));
        }
    }
    matcher->Compile(name, pathAscii);
    return matcher->Matches(relative);
}

} // namespace eolwise::editorconfig
