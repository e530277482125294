#include "settings/git_attributes_setting.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "product_names.h"
#include "settings/add_in_value.h"

#include <windows.h>

namespace eolwise {

bool FollowGitAttributes = true;

void LoadGitAttributesSettingFromRegistry() {
    framework::UniqueRegKey addIn;
    if (framework::OpenKey(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, KEY_QUERY_VALUE, addIn) !=
        ERROR_SUCCESS) {
        return;
    }
    std::int32_t follow;
    if (ReadAddInNumber(addIn.get(), EOLWISE_GIT_ATTRIBUTES_VALUE, follow)) {
        FollowGitAttributes = follow != 0;
    }
}

void SaveGitAttributesSettingToRegistry() {
    WriteAddInNumber(EOLWISE_GIT_ATTRIBUTES_VALUE, FollowGitAttributes ? 1 : 0);
}

} // namespace eolwise
