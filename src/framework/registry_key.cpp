/*
 * Wraps registry calls so that an opened key lands in an owner and the error code is the return
 * value. The SetText pair writes through a raw key, which stays the caller's to close.
 */
#include "framework/registry_key.h"

#include <cstring>
#include <cwchar>

namespace framework {

LONG OpenKey(HKEY parent, const char* name, REGSAM access, UniqueRegKey& key) {
    const LONG error = RegOpenKeyExA(parent, name, 0, access, key.put());
    if (error != ERROR_SUCCESS) {
        // Empties the owner without closing anything, since a failed call opened no key.
        key.release();
    }
    return error;
}

LONG CreateKey(HKEY parent, const char* name, UniqueRegKey& key, REGSAM access) {
    const LONG error = RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                       nullptr, key.put(), nullptr);
    if (error != ERROR_SUCCESS) {
        key.release();
    }
    return error;
}

LONG SetText(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

LONG SetText(HKEY key, const char* name, const wchar_t* text) {
    // Value names here are short constants.
    wchar_t wideName[256];
    // The length -1 converts the terminator too, so a name that needs more than 256 units with it
    // fails here.
    if (name != nullptr && MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 256) == 0) {
        return static_cast<LONG>(GetLastError());
    }
    // The size counts bytes, terminator included: "ab" takes (2 + 1) * 2 = 6.
    return RegSetValueExW(key, name != nullptr ? wideName : nullptr, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
}

} // namespace framework
