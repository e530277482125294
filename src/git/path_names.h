#pragma once

// Windows paths as the Git room handles them: absolute, '\' between names, no "." or ".."
// names, no separator at the end.

#include <string>
#include <string_view>

namespace eolwise::git {

// The length of the root that starts an absolute path ("C:", "\\server\share", and both behind
// "\\?\"); 0 for a path that is not absolute.
size_t RootLength(std::wstring_view path);

// path with '/' made '\', runs of separators made one, "." and ".." names taken out (never
// above the root) and no separator at the end.
std::wstring NormalPath(std::wstring_view path);

// name read from a folder base (absolute): an absolute name as it is, one rooted with '\' or
// '/' on base's drive or share, any other below base. Normal, as NormalPath gives it.
std::wstring ResolvePath(const std::wstring& base, std::wstring_view name);

// The folder that holds the file at path (normal): everything before the last separator.
std::wstring FolderOf(const std::wstring& path);

} // namespace eolwise::git
