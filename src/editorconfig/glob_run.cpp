#include "editorconfig/glob_run.h"

#include <algorithm>

namespace eolwise::editorconfig {
namespace {

using Word = GlobAutomaton::Word;
constexpr int kWordBits = GlobAutomaton::kWordBits;
constexpr size_t kNone = std::u32string::npos;
// What CharacterMask keeps for a character: its mask's index, or one of these.
constexpr int kMaskUnmade = -2;
constexpr int kMaskEmpty = -1;
constexpr size_t kMostKeptOthers = 64;

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool TestBit(const Word* bits, int place) {
    return ((bits[place / kWordBits] >> (place % kWordBits)) & 1) != 0;
}

void SetBit(Word* bits, int place) {
    bits[place / kWordBits] |= Word(1) << (place % kWordBits);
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

size_t GlobRun::NumberEnd(std::u32string_view text, size_t start,
                          const GlobNumberRange& range) const {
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
    const auto compare = [&](const GlobInteger& bound) {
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
const Word* GlobRun::CharacterMask(const GlobAutomaton& glob, char32_t c) {
    if (((glob.literalHashes_ >> (c % kWordBits)) & 1) == 0) {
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
    const size_t words = glob.words_;
    if (index != nullptr && *index != kMaskUnmade) {
        return *index == kMaskEmpty ? nullptr : masks_.data() + *index * words;
    }
    std::vector<Word>& into = index != nullptr ? masks_ : passing_;
    const size_t at = index != nullptr ? masks_.size() : 0;
    into.resize(at + words);
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(at), into.end(), 0);
    bool any = false;
    for (size_t k = 0; k < glob.literalCharacters_.size(); ++k) {
        if (glob.literalCharacters_[k] == c) {
            SetBit(into.data() + at, glob.literalPlaces_[k]);
            any = true;
        }
    }
    if (index != nullptr) {
        *index = any ? static_cast<int>(at / words) : kMaskEmpty;
        if (!any) {
            masks_.resize(at);
        }
    }
    return any ? into.data() + at : nullptr;
}

bool GlobRun::Matches(const GlobAutomaton& glob, std::u32string_view text) {
    if (glob.never_) {
        return false;
    }
    // Only a glob with number ranges needs the runs of digits and the states entered later.
    if (!glob.numbers_.empty()) {
        digitsEnd_.assign(text.size() + 1, text.size());
        for (size_t i = text.size(); i-- > 0;) {
            digitsEnd_[i] = IsDigit(text[i]) ? digitsEnd_[i + 1] : i;
        }
    }
    const size_t globWords = glob.words_;
    later_.clear();
    masks_.clear();
    asciiMask_.assign(128, kMaskUnmade);
    otherMasks_.clear();
    now_.assign(globWords, 0);
    next_.assign(globWords, 0);
    Word* now = now_.data();
    Word* next = next_.data();
    // The words past these hold no state: a step looks at no more than one word further.
    size_t nowWords = 1;
    size_t nextWords = 0;
    const auto enter = [](Word* states, size_t* used, int place) {
        SetBit(states, place);
        *used = std::max(*used, static_cast<size_t>(place / kWordBits) + 1);
    };
    const Word* const anyButSlash = glob.anyButSlash_.data();
    const Word* const starLoops = glob.starLoops_.data();
    const Word* const anyLoops = glob.anyLoops_.data();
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
        for (const GlobAutomaton::Move& move : glob.moves_) {
            if (TestBit(now, move.from)) {
                enter(now, &nowWords, move.to);
            }
        }
        if (position == text.size()) {
            return TestBit(now, glob.accept_);
        }
        const char32_t c = text[position];
        const Word* characters = CharacterMask(glob, c);
        const Word slash = c == '/' ? 0 : ~Word(0);
        const size_t words = std::min(globWords, nowWords + 1);
        Word carry = 0;
        size_t used = 0;
        for (size_t w = 0; w < words; ++w) {
            const Word state = now[w];
            const Word moving =
                state & ((anyButSlash[w] & slash) | (characters ? characters[w] : 0));
            const Word staying = state & (anyLoops[w] | (starLoops[w] & slash));
            next[w] = (moving << 1) | carry | staying;
            carry = moving >> (kWordBits - 1);
            used = next[w] != 0 ? w + 1 : used;
        }
        std::fill(next + words, next + std::max(words, nextWords), 0);
        nextWords = used;
        for (const GlobAutomaton::CharSet& entry : glob.sets_) {
            if (!TestBit(now, entry.place)) {
                continue;
            }
            const auto first = glob.ranges_.begin() + static_cast<std::ptrdiff_t>(entry.set.first);
            const bool inside =
                std::any_of(first, first + static_cast<std::ptrdiff_t>(entry.set.count),
                            [c](const std::pair<char32_t, char32_t>& range) {
                                return range.first <= c && c <= range.second;
                            });
            if (inside != entry.set.negated) {
                enter(next, &nextWords, entry.place + 1);
            }
        }
        for (const GlobAutomaton::NumberRange& number : glob.numbers_) {
            if (TestBit(now, number.place)) {
                const size_t end = NumberEnd(text, position, number.range);
                if (end != kNone) {
                    later_.emplace_back(end, number.place + 1);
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

} // namespace eolwise::editorconfig
