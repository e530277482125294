#pragma once

// The file walk: the config files that apply to one path, from its own folder up to the drive's
// root or the share, each read through the wide file API; the climb stops at a file that says
// root = true. Names are used as written: nothing drops a trailing space or dot.

#include "editorconfig/config_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace eolwise::editorconfig {

struct ConfigFile {
    std::wstring path;     // the folder as the looked-up path writes it, then the file's name
    std::u32string folder; // the folder as code points with '/' between names, for its globs
    ConfigText text;
};

// The length of the root that starts an absolute path ("C:", "\\server\share", and both behind
// "\\?\"), which a separator must follow; 0 for a path that is not absolute.
size_t AbsoluteRootLength(std::wstring_view path);

// The path as globs see it: code points, '/' between names.
std::u32string PathForMatching(std::wstring_view path);

// The config files for path, farthest first; false, and none, for a path that is not absolute.
// A file that can't be opened or read (missing, denied, locked, a folder) is left out.
bool WalkConfigFiles(const std::wstring& path, const std::wstring& configName,
                     std::vector<ConfigFile>* files);

} // namespace eolwise::editorconfig
