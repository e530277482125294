#include "settings/mode_setting.h"

#include "framework/owners.h"

#include <windows.h>

#include <cstring>

namespace eolwise {

LineEndingMode CurrentMode = LineEndingMode::Default;

namespace {

constexpr char kAddInsKey[] = "Software\\Microsoft\\DevStudio\\6.0\\AddIns";
constexpr char kAddInName[] = "Eolwise.DSAddIn.1";
constexpr char kAddInKey[] = "Software\\Microsoft\\DevStudio\\6.0\\AddIns\\Eolwise.DSAddIn.1";
constexpr char kModeValue[] = "EnableM";

framework::UniqueRegKey CreateKey(HKEY parent, const char* name) {
    framework::UniqueRegKey key;
    if (RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS) {
        key.release();
    }
    return key;
}

} // namespace

void LoadModeFromRegistry() {
    const framework::UniqueRegKey parent = CreateKey(HKEY_CURRENT_USER, kAddInsKey);
    if (!parent) {
        return;
    }
    const framework::UniqueRegKey addIn = CreateKey(parent.get(), kAddInName);
    if (!addIn) {
        return;
    }
    // A value shorter than four bytes fills only the low bytes; the rest stay zero.
    unsigned char data[4] = {};
    DWORD size = sizeof(data);
    if (RegQueryValueExA(addIn.get(), kModeValue, nullptr, nullptr, data, &size) != ERROR_SUCCESS) {
        return;
    }
    std::int32_t mode;
    std::memcpy(&mode, data, sizeof(mode));
    CurrentMode = static_cast<LineEndingMode>(mode);
}

void SaveModeToRegistry() {
    framework::UniqueRegKey addIn;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, KEY_ALL_ACCESS, addIn.put()) !=
        ERROR_SUCCESS) {
        addIn.release();
        return;
    }
    const DWORD mode = static_cast<DWORD>(CurrentMode);
    RegSetValueExA(addIn.get(), kModeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                   sizeof(mode));
}

} // namespace eolwise
