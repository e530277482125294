#include "module/class_objects.h"
#include "module/server_module.h"
#include "module/server_registration.h"

#include "framework/module_state.h"

#include <windows.h>
#include <ole2.h>

// The four entries of the COM server, each with the module's own state current.

STDAPI DllCanUnloadNow() {
    MANAGE_MODULE_STATE();
    return eolwise::LockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    MANAGE_MODULE_STATE();
    return eolwise::GetClassObject(clsid, iid, out);
}

STDAPI DllRegisterServer() {
    MANAGE_MODULE_STATE();
    return eolwise::RegisterServer();
}

STDAPI DllUnregisterServer() {
    MANAGE_MODULE_STATE();
    return eolwise::UnregisterServer();
}
