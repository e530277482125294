#pragma once

// For the tests of the modes and the .editorconfig rules through devhost: the Git switch at 0
// in the add-in's key, so that a save in Default mode asks the host for nothing, as those tests
// expect; and the value taken away again after them.

#include "product_names.h"

#include <windows.h>

inline void StoreGitRulesOff() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const DWORD off = 0;
        RegSetValueExA(key, EOLWISE_GIT_ATTRIBUTES_VALUE, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&off), sizeof(off));
        RegCloseKey(key);
    }
}

inline void ForgetGitRulesSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueA(key, EOLWISE_GIT_ATTRIBUTES_VALUE);
        RegCloseKey(key);
    }
}
