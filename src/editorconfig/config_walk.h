#pragma once

// The file walk: the config files that apply to one path, from its own folder up to the drive's
// root or the share, each read through the wide file API; the climb stops at a file that says
// root = true. Names are used as written: nothing drops a trailing space or dot.

#include "editorconfig/config_reader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eolwise::editorconfig {

struct ConfigFile {
    std::wstring path;     // the folder in the path's one form, then the file's name
    std::u32string folder; // the folder as code points with '/' between names, for its globs
    std::shared_ptr<const ConfigText> text;
};

// The path as globs see it: code points, '/' between names.
std::u32string PathForMatching(std::wstring_view path);

// The config files for form (a path in its one full long form), farthest first. A file that
// can't be opened or read (missing, denied, locked, a folder), or that would take the lookup
// past the bytes of config it reads, is left out.
void WalkConfigFiles(const std::wstring& form, const std::wstring& configName,
                     std::vector<ConfigFile>* files);

} // namespace eolwise::editorconfig
