#pragma once

// Modal message boxes, all shown through one replaceable handler so that tests can record them
// instead of waiting for a click.

#include <windows.h>

namespace framework {

// Shows text under caption with the given MB_ flags and returns the button that closed it.
using MessageBoxHandler = int (*)(const char* text, const char* caption, UINT type);

// Installs handler for every later message box and returns the one it replaces; null puts back
// the real one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows text modally with the default caption: string 1 of the current module, else that
// module's file name without its extension. Without an icon flag, MB_OK and MB_OKCANCEL get the
// exclamation mark and the yes/no kinds the question mark. Returns the button pressed. Needs no
// memory of its own.
int ShowMessageBox(const char* text, UINT type = MB_OK) noexcept;

} // namespace framework
