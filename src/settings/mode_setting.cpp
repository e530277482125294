#include "settings/mode_setting.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "product_names.h"

#include <windows.h>

#include <cstring>

namespace eolwise {

LineEndingMode CurrentMode = LineEndingMode::Default;

void LoadModeFromRegistry() {
    framework::UniqueRegKey parent;
    framework::UniqueRegKey addIn;
    if (framework::CreateKey(HKEY_CURRENT_USER, EOLWISE_ADD_INS_KEY, parent, KEY_ALL_ACCESS) !=
            ERROR_SUCCESS ||
        framework::CreateKey(parent.get(), EOLWISE_PROG_ID, addIn, KEY_ALL_ACCESS) !=
            ERROR_SUCCESS) {
        return;
    }
    // A value shorter than four bytes fills only the low bytes; the rest stay zero.
    unsigned char data[4] = {};
    DWORD size = sizeof(data);
    if (RegQueryValueExA(addIn.get(), EOLWISE_MODE_VALUE, nullptr, nullptr, data, &size) !=
        ERROR_SUCCESS) {
        return;
    }
    std::int32_t mode;
    std::memcpy(&mode, data, sizeof(mode));
    CurrentMode = static_cast<LineEndingMode>(mode);
}

void SaveModeToRegistry() {
    framework::UniqueRegKey addIn;
    if (framework::OpenKey(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, KEY_ALL_ACCESS, addIn) !=
        ERROR_SUCCESS) {
        return;
    }
    const DWORD mode = static_cast<DWORD>(CurrentMode);
    RegSetValueExA(addIn.get(), EOLWISE_MODE_VALUE, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
}

} // namespace eolwise
