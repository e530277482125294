#pragma once

// The class objects handed out through DllGetClassObject, made on first request and cached in
// the class table until the module stops.

#include <windows.h>

namespace eolwise {

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);

} // namespace eolwise
