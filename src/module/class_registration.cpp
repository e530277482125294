/*
 * Writes and deletes a class's registry keys from one table, kLayout, so that both directions
 * agree on the base keys. WriteClassRegistration gathers the values into a Registration, then
 * walks the rows in order, creating base keys and filling their subkeys. RemoveClassRegistration
 * walks the same rows but acts on the base rows alone, handing each tree to DeleteKeyTree. Rows of
 * a missing ProgID are skipped in both.
 */
#include "module/class_registration.h"

#include "module/module_path.h"
#include "module/server_module_record.h"

#include "framework/registry_key.h"
#include "framework/result.h"

namespace eolwise {

namespace {

using framework::UniqueRegKey;

// The keys that a class's registration starts from.
enum class Base { ProgId, VersionIndependentProgId, ClassKey, Count };

enum class Data { Description, Clsid, ProgId, VersionIndependentProgId, ModulePath, Threading };

// A row without a subkey creates its base key, and a failure there stops the writing; a row
// with one writes a value into that subkey of its base, and a failure there is passed over.
// Removal deletes the trees of the base keys.
struct LayoutRow {
    Base base;
    const char* subkey;
    const char* valueName;
    Data data;
};

// Order matters: a base's own row comes before the rows with its subkeys, which need its open key.
// InprocServer32 appears twice, once for its default value and once for the named ThreadingModel
// value.
constexpr LayoutRow kLayout[] = {
    {Base::ProgId, nullptr, nullptr, Data::Description},
    {Base::ProgId, "CLSID", nullptr, Data::Clsid},
    {Base::VersionIndependentProgId, nullptr, nullptr, Data::Description},
    {Base::VersionIndependentProgId, "CLSID", nullptr, Data::Clsid},
    {Base::ClassKey, nullptr, nullptr, Data::Description},
    {Base::ClassKey, "ProgID", nullptr, Data::ProgId},
    {Base::ClassKey, "VersionIndependentProgID", nullptr, Data::VersionIndependentProgId},
    {Base::ClassKey, "InprocServer32", nullptr, Data::ModulePath},
    {Base::ClassKey, "InprocServer32", "ThreadingModel", Data::Threading},
};

constexpr char kClassesKey[] = "CLSID";

// The whole value is compared, not a bit: 2 gives "both", anything else null, which leaves the
// ThreadingModel row unwritten.
const char* ThreadingModel(DWORD flags) {
    return flags == ThreadingBoth ? "both" : nullptr;
}

struct Registration {
    const char* progId;
    const char* versionIndependentProgId;
    char clsid[39];
    char description[256];
    wchar_t modulePath[MAX_PATH];
    const char* threadingModel;

    // Null for ModulePath, the one wide value; Empty and Write handle it before they come here.
    const char* Text(Data data) const {
        switch (data) {
        case Data::Description:
            return description;
        case Data::Clsid:
            return clsid;
        case Data::ProgId:
            return progId;
        case Data::VersionIndependentProgId:
            return versionIndependentProgId;
        case Data::Threading:
            return threadingModel;
        default:
            return nullptr;
        }
    }

    bool Empty(Data data) const {
        if (data == Data::ModulePath) {
            return modulePath[0] == L'\0';
        }
        const char* text = Text(data);
        return text == nullptr || text[0] == '\0';
    }

    // The module's path is written wide, so that a folder the ANSI code page can't hold is
    // stored as it is named.
    LONG Write(HKEY key, const char* valueName, Data data) const {
        if (data == Data::ModulePath) {
            return framework::SetText(key, valueName, modulePath);
        }
        return framework::SetText(key, valueName, Text(data));
    }
};

// The ProgID key that a base stands for; null for the class key.
const char* ProgIdOf(Base base, const char* progId, const char* versionIndependentProgId) {
    switch (base) {
    case Base::ProgId:
        return progId;
    case Base::VersionIndependentProgId:
        return versionIndependentProgId;
    default:
        return nullptr;
    }
}

// A class without a ProgID (null or empty) has no ProgID key: HKEY_CLASSES_ROOT itself must
// never stand in for it.
bool HasNoKey(Base base, const char* progId) {
    return base != Base::ClassKey && (progId == nullptr || progId[0] == '\0');
}

LONG CreateBaseKey(Base base, const Registration& registration, UniqueRegKey& key) {
    if (base != Base::ClassKey) {
        return framework::CreateKey(
            HKEY_CLASSES_ROOT,
            ProgIdOf(base, registration.progId, registration.versionIndependentProgId), key);
    }
    // The shared CLSID key is only opened, with no more access than creating a subkey needs. It
    // closes on return, which leaves the new key's handle valid.
    UniqueRegKey classes;
    const LONG error =
        framework::OpenKey(HKEY_CLASSES_ROOT, kClassesKey, KEY_CREATE_SUB_KEY, classes);
    return error != ERROR_SUCCESS ? error
                                  : framework::CreateKey(classes.get(), registration.clsid, key);
}

} // namespace

void ClsidRegistryForm(REFCLSID clsid, char (&text)[39]) {
    // A GUID's text is 38 characters, so 39 with the terminator, which the loop copies too.
    // Narrowing loses nothing, as braces, hyphens and hex digits are ASCII.
    wchar_t wide[39] = {};
    StringFromGUID2(clsid, wide, 39);
    for (size_t i = 0; i < 39; ++i) {
        text[i] = static_cast<char>(wide[i]);
    }
}

HRESULT WriteClassRegistration(REFCLSID clsid, const char* progId,
                               const char* versionIndependentProgId, UINT descriptionId,
                               DWORD threadingFlags) {
    Registration registration = {};
    registration.progId = progId;
    registration.versionIndependentProgId = versionIndependentProgId;
    registration.threadingModel = ThreadingModel(threadingFlags);
    ClsidRegistryForm(clsid, registration.clsid);
    LoadStringA(ServerModule.instance, descriptionId, registration.description,
                sizeof(registration.description));
    // Asked for before the first key is made, so a path that can't be had leaves the registry
    // untouched.
    RETURN_IF_FAILED(ModuleFileName(registration.modulePath));

    // Keeps the base keys open across the rows, one slot for each Base, so that later rows can
    // write below them.
    UniqueRegKey bases[static_cast<size_t>(Base::Count)];
    for (const LayoutRow& row : kLayout) {
        if (HasNoKey(row.base, ProgIdOf(row.base, progId, versionIndependentProgId))) {
            continue;
        }
        UniqueRegKey& base = bases[static_cast<size_t>(row.base)];
        if (row.subkey == nullptr) {
            RETURN_IF_WIN32_ERROR(CreateBaseKey(row.base, registration, base));
            registration.Write(base.get(), row.valueName, row.data);
            continue;
        }
        // No threading model, no ProgID: no subkey that would name nothing.
        UniqueRegKey subkey;
        if (!registration.Empty(row.data) &&
            framework::CreateKey(base.get(), row.subkey, subkey) == ERROR_SUCCESS) {
            registration.Write(subkey.get(), row.valueName, row.data);
        }
    }
    return S_OK;
}

HRESULT RemoveClassRegistration(REFCLSID clsid, const char* progId,
                                const char* versionIndependentProgId) {
    char clsidText[39];
    ClsidRegistryForm(clsid, clsidText);
    for (const LayoutRow& row : kLayout) {
        const char* name = ProgIdOf(row.base, progId, versionIndependentProgId);
        // Only base rows count here, as deleting a base's tree takes its subkeys along.
        if (row.subkey != nullptr || HasNoKey(row.base, name)) {
            continue;
        }
        if (row.base != Base::ClassKey) {
            // The result is dropped: a key that is already gone must not keep the others from
            // being removed.
            DeleteKeyTree(HKEY_CLASSES_ROOT, name);
            continue;
        }
        UniqueRegKey classes;
        if (framework::OpenKey(HKEY_CLASSES_ROOT, kClassesKey, KEY_ALL_ACCESS, classes) ==
            ERROR_SUCCESS) {
            DeleteKeyTree(classes.get(), clsidText);
        }
    }
    return S_OK;
}

// Calls itself for each subkey, since RegDeleteKeyA refuses a key that still has some. For a key
// with children B and C: B is deleted, C moves to index 0 and is deleted, the enumeration ends,
// and then the key itself goes.
LONG DeleteKeyTree(HKEY parent, const char* name) {
    {
        // Lives in an inner scope so that the handle is closed before the delete below; an open
        // handle would put off the key's actual removal.
        UniqueRegKey key;
        const LONG error = framework::OpenKey(parent, name, KEY_ALL_ACCESS, key);
        if (error != ERROR_SUCCESS) {
            return error;
        }
        char subkey[256];
        DWORD length = sizeof(subkey);
        while (RegEnumKeyExA(key.get(), 0, subkey, &length, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS) {
            // Returning on failure also ends the loop: the subkey would stay at index 0 and be met
            // again without end.
            const LONG subError = DeleteKeyTree(key.get(), subkey);
            if (subError != ERROR_SUCCESS) {
                return subError;
            }
            // The enumeration overwrote length with the last name's length; without the reset a
            // longer next name would not fit.
            length = sizeof(subkey);
        }
    }
    return RegDeleteKeyA(parent, name);
}

} // namespace eolwise
