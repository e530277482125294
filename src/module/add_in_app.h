#pragma once

// The module's application object: its start and stop ride on the module's load and unload.

#include <windows.h>

namespace eolwise {

class AddInApp {
public:
    // Reads the conversion mode and sets up the server record for this module.
    BOOL InitInstance();
    // Saves the conversion mode, releases the cached class objects and makes the shutdown calls.
    int ExitInstance();
};

} // namespace eolwise
