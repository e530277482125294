#pragma once

// The module's own file path, as the system reports the loaded module's name.

#include <windows.h>

namespace eolwise {

// At most MAX_PATH - 1 characters; a name the buffer would cut short is refused.
HRESULT ModuleFileName(char (&path)[MAX_PATH]);

} // namespace eolwise
