#pragma once

// Git's glob matching of one pattern against one text (both NUL-terminated bytes): '*', '?',
// '[...]' with ranges, '!' or '^', and [:class:] names, '\' taking the next byte as it is; with
// PathName, wildcards stop at '/' and "**" between slashes spans folders. A match gives up as
// soon as no later way can succeed, so a hostile pattern costs no more than its length times the
// text's.

namespace eolwise::git {

enum WildFlags : unsigned {
    kWildPathName = 1u,
    kWildCaseFold = 2u, // ASCII letters only, as Git folds them
};

bool WildMatch(const char* pattern, const char* text, unsigned flags);

} // namespace eolwise::git
