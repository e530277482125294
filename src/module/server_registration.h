#pragma once

// Registration and removal of the module's classes, walked over the class table.

#include <windows.h>

namespace eolwise {

// The body of DllRegisterServer: the classes, the type library, then the add-in class's
// "Description".
HRESULT RegisterServer();

// The body of DllUnregisterServer: removes the classes' keys; always S_OK.
HRESULT UnregisterServer();

// Registers every class of the table, then (when asked) the embedded type library.
HRESULT RegisterServerModule(bool registerTypeLibrary);

// Removes every class's registration; the type library stays registered. Always S_OK.
HRESULT UnregisterServerModule();

} // namespace eolwise
