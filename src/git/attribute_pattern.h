#pragma once

// A pattern of an attributes file, read by gitignore's rules without their negation: a pattern
// with no '/' but a trailing one matches a path's last name at any depth below the file's
// folder; any other is matched against the whole path below that folder, a leading '/' only
// anchoring it there. A trailing '/' asks for a folder, so that the pattern names no file.

#include <string>
#include <string_view>

namespace eolwise::git {

class AttributePattern {
public:
    // text is the pattern as the line gives it, unquoted.
    explicit AttributePattern(std::string_view text);

    // Whether the pattern names path: relative to the attributes file's folder, '/' between
    // names, none at either end, NUL-terminated. folder is whether path names a folder.
    bool Matches(const char* path, bool folder, bool ignoreCase) const;

private:
    std::string text_;
    bool lastNameOnly_ = false;
    bool folderOnly_ = false;
};

} // namespace eolwise::git
