#pragma once

// The pieces of a Windows path's form that every reader of paths needs: its separators, a
// share's "server\share", and the verbatim name ("\\?\") that hands a path to the file system
// as it is, past the Win32 rules that drop trailing spaces and dots and limit a path's length.

#include <string>
#include <string_view>

namespace framework {

inline bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

inline bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The length of "server\share" at the start of text, or 0 when either name is missing.
size_t ShareLength(std::wstring_view text);

// Whether text starts with "UNC" (in any case) and a separator: past a verbatim or device
// prefix, the mark that stands for the two separators before a server's name.
bool StartsWithShareMark(std::wstring_view text);

// The verbatim name of an absolute path with '\' between its names ("C:\a" or "C:",
// "\\server\share\a"): "\\?\C:\a", "\\?\UNC\server\share\a"; one already verbatim as it is.
std::wstring VerbatimName(std::wstring_view path);

} // namespace framework
