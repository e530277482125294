#include <windows.h>
#include <ole2.h>

// The COM server's entry points are not built yet: each answers as a server that offers nothing.

STDAPI DllCanUnloadNow() { return S_FALSE; }

STDAPI DllGetClassObject(REFCLSID, REFIID, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer() { return E_NOTIMPL; }

STDAPI DllUnregisterServer() { return E_NOTIMPL; }
