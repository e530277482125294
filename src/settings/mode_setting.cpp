/*
 * Holds the conversion mode in memory and copies it from and to the registry. Loading also creates
 * the add-in's key, which the save needs to find: WriteAddInNumber opens the key but does not make
 * it.
 */
#include "settings/mode_setting.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "product_names.h"
#include "settings/add_in_value.h"

#include <windows.h>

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
    std::int32_t mode;
    // A key created just now holds no value yet, so CurrentMode stays as it was.
    if (ReadAddInNumber(addIn.get(), EOLWISE_MODE_VALUE, mode)) {
        CurrentMode = static_cast<LineEndingMode>(mode);
    }
}

void SaveModeToRegistry() {
    WriteAddInNumber(EOLWISE_MODE_VALUE, static_cast<std::uint32_t>(CurrentMode));
}

} // namespace eolwise
