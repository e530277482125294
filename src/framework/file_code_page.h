#pragma once

// Narrow names as the file functions read them: in the ANSI code page, or in the OEM one once the
// process called SetFileApisToOEM. Exact, or not at all: a near spelling could name another file.

#include <windows.h>

#include <string>

namespace framework {

// The code page (its number) in which the file functions read a narrow name right now.
UINT FileCodePage();

// text, in codePage, to UTF-16 and back; false when it does not fit the code page exactly.
bool WidenExactly(const std::string& text, UINT codePage, std::wstring& wide);
bool NarrowExactly(const std::wstring& wide, UINT codePage, std::string& text);

// A text with names as the file functions read them, as a message box (which reads the ANSI
// code page) is to show it; a near letter or "?" for what the ANSI code page lacks.
std::string AsShown(const std::string& text);

// A UTF-16 text as a message box is to show it, in the ANSI code page as above; empty when it
// can't be converted.
std::string AsShown(const std::wstring& text);

} // namespace framework
