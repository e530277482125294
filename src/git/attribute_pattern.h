#pragma once

// A pattern of an attributes file, read by gitignore's rules without their negation: a pattern
// with no '/' but a trailing one matches a path's last name at any depth below the file's
// folder; any other is matched against the whole path below that folder, a leading '/' only
// anchoring it there. A trailing '/' asks for a folder, so that the pattern names no file.

#include <string>
#include <string_view>

namespace eolwise::git {

// Whether pattern (as the line gives it, unquoted) names path: relative to the attributes
// file's folder, '/' between names, none at either end, NUL-terminated; name is its last name
// (a pointer into path). folder is whether path names a folder. scratch is the caller's, so
// that many matches make no allocation.
bool PatternMatches(std::string_view pattern, const char* path, const char* name, bool folder,
                    bool ignoreCase, std::string* scratch);

} // namespace eolwise::git
