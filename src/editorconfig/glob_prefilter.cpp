#include "editorconfig/glob_prefilter.h"

#include "editorconfig/code_points.h"

namespace eolwise::editorconfig {

GlobPrefilter::GlobPrefilter(std::u32string_view relative) : relative_(relative) {
    for (const char32_t c : relative) {
        if (c < 128) {
            ascii_[c / 32] |= std::uint32_t(1) << (c % 32);
        }
    }
}

bool GlobPrefilter::AdmitsName(std::string_view name, std::u32string* ending) const {
    // A '/' that starts them may be the one before the path, which "/name" and "**/name"
    // stand for.
    size_t start = name.size();
    while (start > 0 && std::string_view("*?[]{}\\").find(name[start - 1]) == std::string::npos) {
        --start;
    }
    if (start < name.size() && name[start] == '/') {
        ++start;
    }
    CodePointsFromUtf8(name.substr(start), ending);
    return relative_.size() >= ending->size() &&
           relative_.substr(relative_.size() - ending->size()) == *ending;
}

} // namespace eolwise::editorconfig
