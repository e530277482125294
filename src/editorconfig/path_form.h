#pragma once

// The one form in which a path is judged, so that every way of writing a file's name gets that
// file's rules: a drive ("C:\") or a share ("\\server\share\") and the names below it, each
// parted from the next by one '\', with "." and ".." resolved, the device and verbatim prefixes
// ("\\.\C:\", "\\?\C:\", "\\?\UNC\server\share\") read as the drive or share they name, and
// short 8.3 names of folders and files that exist made long. Names keep their trailing spaces
// and dots, as the file system does for names written verbatim: the path never goes through
// the Win32 full-path rules, which drop them.

#include <string>
#include <string_view>

namespace eolwise::editorconfig {

// The path in that form; false, and nothing, for a path that is not absolute (no drive and
// separator, nor a share). Asks the file system only for names that have the shape of a
// short name.
bool FullLongForm(std::wstring_view path, std::wstring* form);

// The form's root: "C:" or "\\server\share", which a '\' follows.
size_t RootLengthOfForm(std::wstring_view form);

} // namespace eolwise::editorconfig
