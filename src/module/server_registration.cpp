/*
 * Walks the class table of ServerModule to write or remove the classes' registry entries, up to
 * the entry with a null clsid. Registration ends at the first failure and returns it, leaving the
 * classes before it registered; removal goes on to the end of the table. RegisterServer runs the
 * walk first, since it then opens the first class's CLSID key, which has to exist by that time.
 */
#include "module/server_registration.h"

#include "module/class_registration.h"
#include "module/server_module_record.h"
#include "module/type_library_registration.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "framework/result.h"

#include "resource.h"

namespace eolwise {

HRESULT RegisterServerModule(bool registerTypeLibrary) {
    // A null table is taken as an empty one.
    for (const ClassEntry* entry = ServerModule.classTable;
         entry != nullptr && entry->clsid != nullptr; ++entry) {
        RETURN_IF_FAILED(entry->registration(true));
    }
    return registerTypeLibrary ? RegisterEmbeddedTypeLibrary() : S_OK;
}

HRESULT UnregisterServerModule() {
    for (const ClassEntry* entry = ServerModule.classTable;
         entry != nullptr && entry->clsid != nullptr; ++entry) {
        // The result is dropped, so one class that fails does not keep the rest registered.
        entry->registration(false);
    }
    return S_OK;
}

HRESULT RegisterServer() {
    RETURN_IF_FAILED(RegisterServerModule(true));

    framework::UniqueRegKey classes;
    RETURN_IF_WIN32_ERROR(
        framework::OpenKey(HKEY_CLASSES_ROOT, "CLSID", KEY_CREATE_SUB_KEY, classes));
    char clsid[39];
    // A CLSID in braces is 38 characters (32 digits, 4 hyphens, 2 braces); the 39th holds the
    // terminator.
    ClsidRegistryForm(*ServerModule.classTable[0].clsid, clsid);
    framework::UniqueRegKey classKey;
    RETURN_IF_WIN32_ERROR(framework::OpenKey(classes.get(), clsid, KEY_CREATE_SUB_KEY, classKey));

    // The description is an extra: failing to write it does not fail the registration.
    char description[256] = {};
    LoadStringA(ServerModule.instance, IDS_DESCRIPTION, description, sizeof(description));
    framework::UniqueRegKey descriptionKey;
    if (framework::CreateKey(classKey.get(), "Description", descriptionKey) == ERROR_SUCCESS) {
        framework::SetText(descriptionKey.get(), nullptr, description);
    }
    return S_OK;
}

HRESULT UnregisterServer() {
    UnregisterServerModule();
    return S_OK;
}

} // namespace eolwise
