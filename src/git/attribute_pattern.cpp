#include "git/attribute_pattern.h"

#include "git/wildmatch.h"

#include <cstring>

namespace eolwise::git {

AttributePattern::AttributePattern(std::string_view text) {
    if (!text.empty() && text.back() == '/') {
        folderOnly_ = true;
        text.remove_suffix(1);
    }
    lastNameOnly_ = text.find('/') == std::string_view::npos;
    if (!lastNameOnly_ && text.front() == '/') {
        text.remove_prefix(1);
    }
    text_ = text;
}

bool AttributePattern::Matches(const char* path, bool folder, bool ignoreCase) const {
    if (folderOnly_ && !folder) {
        return false;
    }
    const unsigned fold = ignoreCase ? kWildCaseFold : 0u;
    if (lastNameOnly_) {
        const char* slash = std::strrchr(path, '/');
        return WildMatch(text_.c_str(), slash == nullptr ? path : slash + 1, fold);
    }
    // The folder itself ("", the work tree's top) is no path below it.
    return *path != '\0' && WildMatch(text_.c_str(), path, kWildPathName | fold);
}

} // namespace eolwise::git
