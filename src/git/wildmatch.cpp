#include "git/wildmatch.h"

#include <cstring>

namespace eolwise::git {
namespace {

using Byte = unsigned char;

enum Outcome { kMatch, kNoMatch, kAbortAll, kAbortToStarStar };

bool IsUpper(Byte c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(Byte c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(Byte c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(Byte c) {
    return IsUpper(c) || IsLower(c);
}
bool IsSpace(Byte c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsPrint(Byte c) {
    return c >= 0x20 && c <= 0x7e;
}
bool IsControl(Byte c) {
    return (c < 0x20 && !IsSpace(c)) || c == 0x7f;
}
bool IsPunctuation(Byte c) {
    return IsPrint(c) && !IsAlpha(c) && !IsDigit(c) && c != ' ';
}
bool IsHexDigit(Byte c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
Byte Lower(Byte c) {
    return IsUpper(c) ? static_cast<Byte>(c + ('a' - 'A')) : c;
}
Byte Upper(Byte c) {
    return IsLower(c) ? static_cast<Byte>(c - ('a' - 'A')) : c;
}
bool IsGlobSpecial(Byte c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

bool SameName(const Byte* name, size_t length, const char* expected) {
    return std::strlen(expected) == length && std::memcmp(name, expected, length) == 0;
}

// Whether t is in the [:name:] class; false in *known for a name Git does not know.
bool InNamedClass(const Byte* name, size_t length, Byte t, bool fold, bool* known) {
    *known = true;
    if (SameName(name, length, "alnum")) {
        return IsAlpha(t) || IsDigit(t);
    }
    if (SameName(name, length, "alpha")) {
        return IsAlpha(t);
    }
    if (SameName(name, length, "blank")) {
        return t == ' ' || t == '\t';
    }
    if (SameName(name, length, "cntrl")) {
        return IsControl(t);
    }
    if (SameName(name, length, "digit")) {
        return IsDigit(t);
    }
    if (SameName(name, length, "graph")) {
        return IsPrint(t) && !IsSpace(t);
    }
    if (SameName(name, length, "lower")) {
        return IsLower(t);
    }
    if (SameName(name, length, "print")) {
        return IsPrint(t);
    }
    if (SameName(name, length, "punct")) {
        return IsPunctuation(t);
    }
    if (SameName(name, length, "space")) {
        return IsSpace(t);
    }
    if (SameName(name, length, "upper")) {
        return IsUpper(t) || (fold && IsLower(t));
    }
    if (SameName(name, length, "xdigit")) {
        return IsHexDigit(t);
    }
    *known = false;
    return false;
}

// A bracket expression at p (just past its '['), against the byte t; p is left on its ']'.
Outcome MatchClass(const Byte*& p, Byte t, unsigned flags) {
    const bool fold = (flags & kWildCaseFold) != 0;
    Byte c = *p;
    if (c == '^') {
        c = '!';
    }
    const bool negated = c == '!';
    if (negated) {
        c = *++p;
    }
    Byte previous = 0;
    bool matched = false;
    do {
        if (c == 0) {
            return kAbortAll;
        }
        if (c == '\\') {
            c = *++p;
            if (c == 0) {
                return kAbortAll;
            }
            if (t == c) {
                matched = true;
            }
        } else if (c == '-' && previous != 0 && p[1] != 0 && p[1] != ']') {
            c = *++p;
            if (c == '\\') {
                c = *++p;
                if (c == 0) {
                    return kAbortAll;
                }
            }
            if (t <= c && t >= previous) {
                matched = true;
            } else if (fold && IsLower(t) && Upper(t) <= c && Upper(t) >= previous) {
                matched = true;
            }
            c = 0;
        } else if (c == '[' && p[1] == ':') {
            const Byte* name = p += 2;
            while ((c = *p) != 0 && c != ']') {
                ++p;
            }
            if (c == 0) {
                return kAbortAll;
            }
            const ptrdiff_t length = p - name - 1;
            if (length < 0 || p[-1] != ':') {
                // No ":]": the '[' is a member like any other.
                p = name - 2;
                c = '[';
                if (t == c) {
                    matched = true;
                }
                previous = c;
                continue;
            }
            bool known = false;
            if (InNamedClass(name, static_cast<size_t>(length), t, fold, &known)) {
                matched = true;
            }
            if (!known) {
                return kAbortAll;
            }
            c = 0;
        } else if (t == c) {
            matched = true;
        }
        previous = c;
    } while ((c = *++p) != ']');
    if (matched == negated || ((flags & kWildPathName) && t == '/')) {
        return kNoMatch;
    }
    return kMatch;
}

Outcome Match(const Byte* p, const Byte* text, unsigned flags) {
    const Byte* const start = p;
    const bool fold = (flags & kWildCaseFold) != 0;
    for (; *p != 0; ++text, ++p) {
        Byte pc = *p;
        Byte tc = *text;
        if (tc == 0 && pc != '*') {
            return kAbortAll;
        }
        if (fold) {
            tc = Lower(tc);
            pc = Lower(pc);
        }
        switch (pc) {
        case '\\':
            // The next byte as it is, unfolded, as Git compares it.
            pc = *++p;
            if (tc != pc) {
                return kNoMatch;
            }
            continue;
        case '?':
            if ((flags & kWildPathName) && tc == '/') {
                return kNoMatch;
            }
            continue;
        case '[': {
            ++p;
            const Outcome outcome = MatchClass(p, tc, flags);
            if (outcome != kMatch) {
                return outcome;
            }
            continue;
        }
        case '*': {
            bool matchSlash;
            if (*++p == '*') {
                const Byte* before = p - 2;
                while (*++p == '*') {
                }
                if ((before < start || *before == '/') &&
                    (*p == 0 || *p == '/' || (p[0] == '\\' && p[1] == '/'))) {
                    // "**/" may stand for no folder at all.
                    if (p[0] == '/' && Match(p + 1, text, flags) == kMatch) {
                        return kMatch;
                    }
                    matchSlash = true;
                } else {
                    matchSlash = (flags & kWildPathName) == 0;
                }
            } else {
                matchSlash = (flags & kWildPathName) == 0;
            }
            if (*p == 0) {
                return matchSlash ||
                               std::strchr(reinterpret_cast<const char*>(text), '/') == nullptr
                           ? kMatch
                           : kNoMatch;
            }
            if (!matchSlash && *p == '/') {
                // One '*' before a slash takes the rest of this folder's name.
                const char* slash = std::strchr(reinterpret_cast<const char*>(text), '/');
                if (slash == nullptr) {
                    return kNoMatch;
                }
                text = reinterpret_cast<const Byte*>(slash);
                break;
            }
            for (;;) {
                if (tc == 0) {
                    break;
                }
                // A literal after the star: skip to where it is, never past a slash the star
                // may not take.
                if (!IsGlobSpecial(*p)) {
                    pc = fold ? Lower(*p) : *p;
                    while ((tc = *text) != 0 && (matchSlash || tc != '/')) {
                        if (fold) {
                            tc = Lower(tc);
                        }
                        if (tc == pc) {
                            break;
                        }
                        ++text;
                    }
                    if (tc != pc) {
                        // Not in the rest of the text: no earlier star can place it either.
                        return tc == 0 ? kAbortAll : kNoMatch;
                    }
                }
                const Outcome outcome = Match(p, text, flags);
                if (outcome != kNoMatch) {
                    if (!matchSlash || outcome != kAbortToStarStar) {
                        return outcome;
                    }
                } else if (!matchSlash && tc == '/') {
                    return kAbortToStarStar;
                }
                tc = *++text;
            }
            return kAbortAll;
        }
        default:
            if (tc != pc) {
                return kNoMatch;
            }
            continue;
        }
    }
    return *text != 0 ? kNoMatch : kMatch;
}

} // namespace

bool WildMatch(const char* pattern, const char* text, unsigned flags) {
    return Match(reinterpret_cast<const Byte*>(pattern), reinterpret_cast<const Byte*>(text),
                 flags) == kMatch;
}

} // namespace eolwise::git
