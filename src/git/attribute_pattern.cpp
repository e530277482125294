#include "git/attribute_pattern.h"

#include "git/wildmatch.h"

namespace eolwise::git {
namespace {

bool Same(std::string_view a, std::string_view b, bool ignoreCase) {
    if (!ignoreCase) {
        return a == b;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t k = 0; k < a.size(); ++k) {
        if (lower(a[k]) != lower(b[k])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PatternMatches(std::string_view pattern, const char* path, const char* name, bool folder,
                    bool ignoreCase, std::string* scratch) {
    if (!pattern.empty() && pattern.back() == '/') {
        if (!folder) {
            return false;
        }
        pattern.remove_suffix(1);
    }
    // One pass for what the pattern holds: a '/', and a wildcard past its first byte.
    bool lastNameOnly = true;
    bool plain = true;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char c = pattern[k];
        lastNameOnly = lastNameOnly && c != '/';
        plain = plain && (k == 0 || (c != '*' && c != '?' && c != '[' && c != '\\'));
    }
    if (!lastNameOnly && pattern.front() == '/') {
        pattern.remove_prefix(1);
    }
    const std::string_view subject = lastNameOnly ? name : path;
    // The patterns most lines hold, a name or "*" and an ending, compared as they are.
    const bool star = !pattern.empty() && pattern.front() == '*';
    const bool special = !pattern.empty() && (pattern.front() == '?' || pattern.front() == '[' ||
                                              pattern.front() == '\\');
    if (plain && !special && (lastNameOnly || !star)) {
        const std::string_view literal = pattern.substr(star ? 1 : 0);
        return (star ? subject.size() >= literal.size() : subject.size() == literal.size()) &&
               (star || *path != '\0') &&
               Same(subject.substr(subject.size() - literal.size()), literal, ignoreCase);
    }
    scratch->assign(pattern);
    const unsigned fold = ignoreCase ? kWildCaseFold : 0u;
    if (lastNameOnly) {
        return WildMatch(scratch->c_str(), name, fold);
    }
    // The folder itself ("", the work tree's top) is no path below it.
    return *path != '\0' && WildMatch(scratch->c_str(), path, kWildPathName | fold);
}

} // namespace eolwise::git
