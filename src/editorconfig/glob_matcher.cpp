#include "editorconfig/glob_matcher.h"

#include "editorconfig/code_points.h"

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

// The brackets of one glob, found in one pass, so that no glob costs more than its length to
// scan: for each place, the next ']' that no backslash escapes, and the '/' before it.
class Brackets {
public:
    explicit Brackets(const std::u32string& glob)
        : glob_(&glob), size_(glob.size()), nextClose_(glob.size() + 1, kNone),
          slashes_(glob.size() + 1, 0) {
        std::vector<bool> escaped(glob.size(), false);
        size_t backslashes = 0;
        for (size_t i = 0; i < glob.size(); ++i) {
            escaped[i] = backslashes % 2 == 1;
            backslashes = glob[i] == '\\' ? backslashes + 1 : 0;
            slashes_[i + 1] = slashes_[i] + (glob[i] == '/' ? 1 : 0);
        }
        for (size_t i = glob.size(); i-- > 0;) {
            nextClose_[i] = glob[i] == ']' && !escaped[i] ? i : nextClose_[i + 1];
        }
    }

    // The kind of the bracket that opens at open, and its end, just past its ']'.
    Bracket Scan(size_t open, size_t* end) const {
        size_t first = open + 1;
        if (first < size_ && (*glob_)[first] == '!') {
            ++first;
        }
        // The first character is a member even when it is a ']'.
        const size_t close = first < size_ ? nextClose_[first + 1] : kNone;
        if (close == kNone) {
            return Bracket::Alone;
        }
        *end = close + 1;
        return slashes_[close] != slashes_[first] ? Bracket::Text : Bracket::Set;
    }

private:
    const std::u32string* glob_;
    size_t size_;
    std::vector<size_t> nextClose_;
    std::vector<size_t> slashes_;
};

// What a '{' stands for.
enum class Brace { Text, Alternatives, Number };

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

// For each '{' of the glob, what it stands for, by a walk that keeps its own stack. Braces that
// don't pair up anywhere in the glob leave every brace of it plain text.
std::vector<Brace> ClassifyBraces(const std::u32string& glob, const Brackets& brackets) {
    std::vector<Brace> kinds(glob.size(), Brace::Text);
    struct Open {
        size_t at;
        bool comma;
        bool nested;
    };
    struct Pair {
        size_t first;
        size_t last;
        bool comma;
        bool nested;
    };
    std::vector<Open> open;
    std::vector<Pair> pairs;
    for (size_t i = 0; i < glob.size(); ++i) {
        const char32_t c = glob[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            size_t end = 0;
            if (brackets.Scan(i, &end) != Bracket::Alone) {
                i = end - 1;
            }
        } else if (c == '{') {
            if (!open.empty()) {
                open.back().nested = true;
            }
            open.push_back(Open{i, false, false});
        } else if (c == ',' && !open.empty()) {
            open.back().comma = true;
        } else if (c == '}') {
            if (open.empty()) {
                return kinds;
            }
            pairs.push_back(Pair{open.back().at, i, open.back().comma, open.back().nested});
            open.pop_back();
        }
    }
    if (!open.empty()) {
        return kinds;
    }
    for (const Pair& pair : pairs) {
        // A number range holds no braces, so only the innermost pairs are read for one.
        const std::u32string_view body =
            std::u32string_view(glob).substr(pair.first + 1, pair.last - pair.first - 1);
        if (pair.comma) {
            kinds[pair.first] = Brace::Alternatives;
        } else if (!pair.nested && IsNumberRange(body)) {
            kinds[pair.first] = Brace::Number;
        }
    }
    return kinds;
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
    std::u32string glob = CodePointsFromUtf8(name);
    // A name ending in '/' names a folder, and config rules are for files.
    if (!glob.empty() && glob.back() == '/') {
        never_ = true;
        return;
    }
    const bool anchored = glob.find('/') != kNone;
    if (anchored && glob.front() == '/') {
        glob.erase(0, 1);
    }
    Compile(glob, anchored);
}

void GlobMatcher::Compile(const std::u32string& glob, bool anchored) {
    const auto addNode = [this](Step step, char32_t argument) {
        nodes_.push_back(Node{step, argument, -1, -1});
        return static_cast<int>(nodes_.size() - 1);
    };
    const auto addEdge = [this](int from, int to) {
        edges_.push_back(Edge{to, nodes_[from].firstEdge});
        nodes_[from].firstEdge = static_cast<int>(edges_.size() - 1);
    };
    // A consuming step goes straight to the first place linked after it; a second place puts a
    // split between, so that most steps need no split of their own.
    const auto link = [&](int from, int to) {
        if (nodes_[from].step == Step::Split) {
            addEdge(from, to);
        } else if (nodes_[from].next < 0) {
            nodes_[from].next = to;
        } else {
            const int split = addNode(Step::Split, 0);
            addEdge(split, nodes_[from].next);
            addEdge(split, to);
            nodes_[from].next = split;
        }
    };
    // Each character makes at most four nodes and edges.
    nodes_.reserve(4 * glob.size() + 8);
    edges_.reserve(4 * glob.size() + 8);
    int current = addNode(Step::Split, 0);
    start_ = current;
    const auto consume = [&](Step step, char32_t argument) {
        const int node = addNode(step, argument);
        link(current, node);
        current = node;
    };
    const auto repeat = [&](Step step) {
        const int loop = addNode(Step::Split, 0);
        link(current, loop);
        const int node = addNode(step, 0);
        link(loop, node);
        nodes_[node].next = loop;
        current = loop;
    };
    // Nothing, or any run that ends in '/': what "**/" matches.
    const auto anyFolders = [&]() {
        const int after = addNode(Step::Split, 0);
        link(current, after);
        const int loop = addNode(Step::Split, 0);
        link(current, loop);
        const int any = addNode(Step::Any, 0);
        link(loop, any);
        nodes_[any].next = loop;
        const int slash = addNode(Step::Char, '/');
        link(loop, slash);
        nodes_[slash].next = after;
        current = after;
    };

    if (!anchored) {
        anyFolders();
    }
    const Brackets brackets(glob);
    const std::vector<Brace> braces = ClassifyBraces(glob, brackets);
    struct Group {
        int fork;
        int join;
    };
    // One entry a '{' not yet closed; null fork for a plain-text one.
    std::vector<Group> groups;
    for (size_t i = 0; i < glob.size(); ++i) {
        const char32_t c = glob[i];
        if (c == '\\') {
            consume(Step::Char, i + 1 < glob.size() ? glob[++i] : c);
        } else if (size_t past = 0; c == '[' && brackets.Scan(i, &past) == Bracket::Text) {
            consume(Step::Char, c);
            for (++i; i < past; ++i) {
                consume(Step::Char, glob[i] == '\\' && i + 1 < past ? glob[++i] : glob[i]);
            }
            --i;
        } else if (c == '[' && brackets.Scan(i, &past) == Bracket::Set) {
            const size_t end = past - 1;
            CharSet set;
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
                set.ranges.emplace_back(low, high);
            }
            sets_.push_back(std::move(set));
            consume(Step::Set, static_cast<char32_t>(sets_.size() - 1));
            i = end;
        } else if (c == '{' && braces[i] == Brace::Number) {
            const size_t close = glob.find('}', i);
            const std::u32string_view body = std::u32string_view(glob).substr(i + 1, close - i - 1);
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
            numbers_.push_back(
                NumberRange{integer(body.substr(0, dots)), integer(body.substr(dots + 2))});
            consume(Step::Number, static_cast<char32_t>(numbers_.size() - 1));
            i = close;
        } else if (c == '{') {
            Group group{-1, -1};
            if (braces[i] == Brace::Alternatives) {
                group = Group{current, addNode(Step::Split, 0)};
                const int first = addNode(Step::Split, 0);
                link(group.fork, first);
                current = first;
            } else {
                consume(Step::Char, c);
            }
            groups.push_back(group);
        } else if (c == ',' && !groups.empty() && groups.back().fork >= 0) {
            link(current, groups.back().join);
            const int next = addNode(Step::Split, 0);
            link(groups.back().fork, next);
            current = next;
        } else if (c == '}' && !groups.empty()) {
            const Group group = groups.back();
            groups.pop_back();
            if (group.fork >= 0) {
                link(current, group.join);
                current = group.join;
            } else {
                consume(Step::Char, c);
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
                repeat(stars >= 2 ? Step::Any : Step::NotSlash);
            }
            i += stars - 1;
        } else if (c == '?') {
            consume(Step::NotSlash, 0);
        } else {
            consume(Step::Char, c);
        }
    }
    link(current, addNode(Step::Accept, 0));
}

size_t GlobMatcher::NumberEnd(std::u32string_view text, size_t start,
                              const std::vector<size_t>& digitsEnd,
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
    const size_t end = digitsEnd[first];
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

bool GlobMatcher::Matches(std::u32string_view text) const {
    if (never_) {
        return false;
    }
    // Only a glob with number ranges needs the runs of digits and the states entered later.
    const size_t spans = numbers_.empty() ? 0 : text.size() + 1;
    std::vector<size_t> digitsEnd(spans, text.size());
    for (size_t i = spans; i-- > 1;) {
        digitsEnd[i - 1] = IsDigit(text[i - 1]) ? digitsEnd[i] : i - 1;
    }

    // The automaton's states at each position of the text; a number range that matches a run
    // of digits enters its next state where the run ends.
    std::vector<int> active;
    std::vector<int> next{start_};
    // (position, state) for the states that number ranges enter further on.
    std::vector<std::pair<size_t, int>> later;
    std::vector<size_t> seen(nodes_.size(), kNone);
    std::vector<int> pending;
    size_t lastLater = kNone;
    for (size_t position = 0;; ++position) {
        active.clear();
        pending.swap(next);
        next.clear();
        for (const auto& [at, node] : later) {
            if (at == position) {
                pending.push_back(node);
            }
        }
        later.erase(std::remove_if(later.begin(), later.end(),
                                   [position](const std::pair<size_t, int>& entry) {
                                       return entry.first == position;
                                   }),
                    later.end());
        while (!pending.empty()) {
            const int node = pending.back();
            pending.pop_back();
            if (seen[node] == position) {
                continue;
            }
            seen[node] = position;
            if (nodes_[node].step == Step::Split) {
                for (int edge = nodes_[node].firstEdge; edge >= 0; edge = edges_[edge].next) {
                    pending.push_back(edges_[edge].target);
                }
            } else {
                active.push_back(node);
            }
        }
        if (position == text.size()) {
            return std::any_of(active.begin(), active.end(),
                               [this](int node) { return nodes_[node].step == Step::Accept; });
        }
        if (active.empty() && (lastLater == kNone || lastLater <= position)) {
            return false;
        }
        const char32_t c = text[position];
        for (const int node : active) {
            const Node& state = nodes_[node];
            bool taken = false;
            switch (state.step) {
            case Step::Char:
                taken = c == state.argument;
                break;
            case Step::NotSlash:
                taken = c != '/';
                break;
            case Step::Any:
                taken = true;
                break;
            case Step::Set: {
                const CharSet& set = sets_[state.argument];
                const bool inside = std::any_of(set.ranges.begin(), set.ranges.end(),
                                                [c](const std::pair<char32_t, char32_t>& range) {
                                                    return range.first <= c && c <= range.second;
                                                });
                taken = inside != set.negated;
                break;
            }
            case Step::Number: {
                const size_t end = NumberEnd(text, position, digitsEnd, numbers_[state.argument]);
                if (end != kNone) {
                    later.emplace_back(end, state.next);
                    lastLater = lastLater == kNone ? end : std::max(lastLater, end);
                }
                break;
            }
            case Step::Split:
            case Step::Accept:
                break;
            }
            if (taken) {
                next.push_back(state.next);
            }
        }
    }
}

bool GlobMatches(std::string_view name, std::u32string_view relative) {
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
    const std::u32string ending = CodePointsFromUtf8(name.substr(start));
    if (relative.size() < ending.size() ||
        relative.substr(relative.size() - ending.size()) != ending) {
        return false;
    }
    return GlobMatcher(name).Matches(relative);
}

} // namespace eolwise::editorconfig
