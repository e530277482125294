#pragma once

// The shell's "open" of a document or address with its registered program, through one
// replaceable point: tests put a recorder there instead of starting a browser or mail program.

#include <windows.h>

namespace framework {

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND owner, LPCSTR verb, LPCSTR file,
                                                LPCSTR parameters, LPCSTR directory, INT show);

// ShellExecuteA with no owner, the verb "open", no parameters, no directory and SW_SHOWNORMAL.
// The shell's result is handed back unexamined.
HINSTANCE ShellOpen(LPCSTR target);

// Puts function in the place of ShellExecuteA (null restores it); returns the one it replaced.
ShellExecuteFunction ReplaceShellExecute(ShellExecuteFunction function);

} // namespace framework
