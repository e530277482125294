#include "editorconfig/glob_compiler.h"

namespace eolwise::editorconfig {
namespace {

using Word = GlobAutomaton::Word;
constexpr int kWordBits = GlobAutomaton::kWordBits;

bool TestBit(const std::vector<Word>& bits, int place) {
    const size_t word = static_cast<size_t>(place / kWordBits);
    return word < bits.size() && ((bits[word] >> (place % kWordBits)) & 1) != 0;
}

// Sets the bit of place, growing bits to hold it.
void SetGrowing(std::vector<Word>* bits, int place) {
    if (static_cast<size_t>(place / kWordBits) >= bits->size()) {
        bits->resize(place / kWordBits + 1, 0);
    }
    (*bits)[place / kWordBits] |= Word(1) << (place % kWordBits);
}

} // namespace

void GlobCompiler::Compile(const GlobTokens& tokens, GlobAutomaton* out) {
    out->never_ = tokens.never;
    out->places_ = 0;
    out->words_ = 0;
    out->accept_ = 0;
    out->literalPlaces_.clear();
    out->literalCharacters_.clear();
    out->literalHashes_ = 0;
    out->sets_.clear();
    out->ranges_.assign(tokens.ranges.begin(), tokens.ranges.end());
    out->numbers_.clear();
    out->moves_.clear();
    out->anyButSlash_.clear();
    out->starLoops_.clear();
    out->anyLoops_.clear();
    if (tokens.never) {
        return;
    }
    int current = 0;
    out->places_ = 1;
    // Records are made in place: a copy of a whole one, written a field at a time, costs more
    // than the rest of the walk.
    const auto move = [out](int from, int to) {
        GlobAutomaton::Move& added = out->moves_.emplace_back();
        added.from = from;
        added.to = to;
    };
    // Each consuming step leads from the current place to a new one, the next in order.
    const auto advance = [&] { current = out->places_++; };
    const auto literal = [&](char32_t c) {
        out->literalPlaces_.push_back(current);
        out->literalCharacters_.push_back(c);
        out->literalHashes_ |= Word(1) << (c % kWordBits);
        advance();
    };
    // A place keeps one loop; a second one gets a place of its own.
    const auto loop = [&](std::vector<Word>* loops) {
        if (TestBit(out->starLoops_, current) || TestBit(out->anyLoops_, current)) {
            const int from = current;
            advance();
            move(from, current);
        }
        SetGrowing(loops, current);
    };
    groups_.clear();
    ends_.clear();
    for (const GlobToken& token : tokens.tokens) {
        switch (token.kind) {
        case GlobTokenKind::Character:
            literal(token.character);
            break;
        case GlobTokenKind::AnyCharacter:
            SetGrowing(&out->anyButSlash_, current);
            advance();
            break;
        case GlobTokenKind::Star:
            loop(&out->starLoops_);
            break;
        case GlobTokenKind::AnyRun:
            loop(&out->anyLoops_);
            break;
        case GlobTokenKind::AnyFolders: {
            // Nothing, or any run that ends in '/'.
            const int from = current;
            advance();
            move(from, current);
            SetGrowing(&out->anyLoops_, current);
            literal('/');
            move(from, current);
            break;
        }
        case GlobTokenKind::Set: {
            GlobAutomaton::CharSet& set = out->sets_.emplace_back();
            set.place = current;
            set.set = tokens.sets[token.index];
            advance();
            break;
        }
        case GlobTokenKind::Number: {
            GlobAutomaton::NumberRange& number = out->numbers_.emplace_back();
            number.place = current;
            number.range = tokens.numbers[token.index];
            advance();
            break;
        }
        case GlobTokenKind::Open: {
            Group& group = groups_.emplace_back();
            group.fork = current;
            group.firstEnd = ends_.size();
            const int fork = current;
            advance();
            move(fork, current);
            break;
        }
        case GlobTokenKind::Separator:
            ends_.push_back(current);
            advance();
            move(groups_.back().fork, current);
            break;
        case GlobTokenKind::Close: {
            const Group group = groups_.back();
            groups_.pop_back();
            const int last = current;
            advance();
            for (size_t k = group.firstEnd; k < ends_.size(); ++k) {
                move(ends_[k], current);
            }
            move(last, current);
            ends_.resize(group.firstEnd);
            break;
        }
        }
    }
    out->accept_ = current;
    out->words_ = (static_cast<size_t>(out->places_) + kWordBits - 1) / kWordBits;
    out->anyButSlash_.resize(out->words_, 0);
    out->starLoops_.resize(out->words_, 0);
    out->anyLoops_.resize(out->words_, 0);
}

} // namespace eolwise::editorconfig
