/*
 * Holds the .editorconfig switch in memory and copies it from and to the registry. Loading opens
 * the key for queries and does not create it.
 */
#include "settings/editorconfig_setting.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "product_names.h"
#include "settings/add_in_value.h"

#include <windows.h>

namespace eolwise {

bool FollowEditorConfig = true;

void LoadEditorConfigSettingFromRegistry() {
    framework::UniqueRegKey addIn;
    if (framework::OpenKey(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, KEY_QUERY_VALUE, addIn) !=
        ERROR_SUCCESS) {
        return;
    }
    std::int32_t follow;
    // follow has no initial value, so it may be looked at only after a true answer.
    if (ReadAddInNumber(addIn.get(), EOLWISE_EDITORCONFIG_VALUE, follow)) {
        FollowEditorConfig = follow != 0;
    }
}

void SaveEditorConfigSettingToRegistry() {
    WriteAddInNumber(EOLWISE_EDITORCONFIG_VALUE, FollowEditorConfig ? 1 : 0);
}

} // namespace eolwise
