#pragma once

// Text as Unicode code points, the unit that globs match one character of: UTF-16 names and
// UTF-8 config files meet here.

#include <string>
#include <string_view>

namespace eolwise::editorconfig {

// Each surrogate pair becomes one code point; a lone surrogate stays as its own value, so that
// every name on disk maps to a distinct text.
std::u32string CodePointsFromUtf16(std::wstring_view text);

// A byte that is not part of well-formed UTF-8 becomes a value above U+10FFFF, which no path
// holds.
std::u32string CodePointsFromUtf8(std::string_view text);
// The same into out, in the memory it had.
void CodePointsFromUtf8(std::string_view text, std::u32string* out);

std::string Utf8FromCodePoints(std::u32string_view text);
std::string Utf8FromUtf16(std::wstring_view text);
std::wstring Utf16FromUtf8(std::string_view text);

} // namespace eolwise::editorconfig
