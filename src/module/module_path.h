#pragma once

// The module's own file path, as the system reports the loaded module's name: wide, so that a
// folder whose name the ANSI code page can't hold is named as it is.

#include <windows.h>

namespace eolwise {

// At most MAX_PATH - 1 characters; a name the buffer would cut short is refused.
HRESULT ModuleFileName(wchar_t (&path)[MAX_PATH]);

} // namespace eolwise
