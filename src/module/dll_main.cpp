#include "module/add_in_app.h"

#include "framework/module_state.h"

#include <windows.h>

namespace {

eolwise::AddInApp theApp;

} // namespace

// The module starts and stops with its load and unload, with its own resources current.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        framework::InitModuleState(instance);
        MANAGE_MODULE_STATE();
        if (!theApp.InitInstance()) {
            theApp.ExitInstance();
            return FALSE;
        }
        return TRUE;
    }
    case DLL_PROCESS_DETACH: {
        MANAGE_MODULE_STATE();
        theApp.ExitInstance();
        return TRUE;
    }
    default:
        return TRUE;
    }
}
