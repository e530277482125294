/*
 * Moves single numbers between the settings and the registry. The reader works on a key its caller
 * has opened; the writer opens the add-in's key itself.
 */
#include "settings/add_in_value.h"

#include "framework/owners.h"
#include "framework/registry_key.h"
#include "product_names.h"

#include <cstring>

namespace eolwise {

bool ReadAddInNumber(HKEY addIn, const char* name, std::int32_t& number) {
    // Zeroed for values under four bytes: the single byte 05 reads as 5.
    unsigned char data[4] = {};
    DWORD size = sizeof(data);
    // On failure number is untouched, so callers keep their old setting.
    if (RegQueryValueExA(addIn, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) {
        return false;
    }
    std::memcpy(&number, data, sizeof(number));
    return true;
}

void WriteAddInNumber(const char* name, std::uint32_t number) {
    framework::UniqueRegKey addIn;
    if (framework::OpenKey(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, KEY_ALL_ACCESS, addIn) !=
        ERROR_SUCCESS) {
        return;
    }
    const DWORD value = number;
    RegSetValueExA(addIn.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

} // namespace eolwise
