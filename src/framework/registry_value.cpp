#include "framework/registry_value.h"

#include "framework/fault_injection.h"
#include "framework/file.h"
#include "framework/owners.h"
#include "framework/registry_key.h"

namespace framework {

std::string MultiStringData(const std::vector<std::string>& strings) {
    std::string data;
    for (const std::string& text : strings) {
        data.append(text).push_back('\0');
    }
    // The list "a", "bc" gives a, NUL, b, c, NUL, NUL: six bytes. An empty list gives a single
    // NUL.
    data.push_back('\0');
    return data;
}

std::vector<std::string> MultiStrings(const std::string& data) {
    std::vector<std::string> strings;
    for (std::size_t begin = 0; begin < data.size();) {
        const std::size_t end = data.find('\0', begin);
        const std::size_t stop = end == std::string::npos ? data.size() : end;
        // Skipping empty stretches keeps the closing NUL from becoming a string; an empty string
        // in the list would be lost here as well.
        if (stop > begin) {
            strings.push_back(data.substr(begin, stop - begin));
        }
        begin = stop + 1;
    }
    return strings;
}

LONG WriteStrings(const RegistryValue& value, const std::vector<std::string>& strings) {
    if (FaultInjected(FaultSite::Record)) {
        return ERROR_ACCESS_DENIED;
    }
    const std::string data = MultiStringData(strings);
    UniqueRegKey key;
    const LONG made = CreateKey(value.root, value.key, key, KEY_SET_VALUE);
    if (made != ERROR_SUCCESS) {
        return made;
    }
    return RegSetValueExA(key.get(), value.name, 0, REG_MULTI_SZ,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

LONG ReadStrings(const RegistryValue& value, std::vector<std::string>& strings) {
    // Cleared first, so the caller gets an empty list on every failure.
    strings.clear();
    UniqueRegKey key;
    const LONG opened = OpenKey(value.root, value.key, KEY_QUERY_VALUE, key);
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer, the call reports just the type and the size in bytes, so a wrong type is
    // refused before any data is read.
    LONG read = RegQueryValueExA(key.get(), value.name, nullptr, &type, nullptr, &size);
    if (read != ERROR_SUCCESS) {
        return read;
    }
    if (type != REG_MULTI_SZ) {
        return ERROR_INVALID_DATA;
    }
    std::string data(size, '\0');
    read = RegQueryValueExA(key.get(), value.name, nullptr, &type,
                            reinterpret_cast<BYTE*>(&data[0]), &size);
    if (read != ERROR_SUCCESS) {
        return read;
    }
    // The second query sets size to the bytes it copied, which can be fewer if the value shrank
    // between the two calls.
    data.resize(size);
    // The stored terminators may be missing.
    strings = MultiStrings(data);
    return ERROR_SUCCESS;
}

LONG FlushValue(const RegistryValue& value) {
    if (FlushesSkipped()) {
        return ERROR_SUCCESS;
    }
    UniqueRegKey key;
    const LONG opened = OpenKey(value.root, value.key, KEY_QUERY_VALUE, key);
    return opened != ERROR_SUCCESS ? opened : RegFlushKey(key.get());
}

LONG ReadValueNames(HKEY root, const char* key, std::vector<std::string>& names) {
    names.clear();
    UniqueRegKey opened;
    const LONG open = OpenKey(root, key, KEY_QUERY_VALUE, opened);
    if (open != ERROR_SUCCESS) {
        return open == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : open;
    }
    for (DWORD index = 0;; ++index) {
        char name[MAX_PATH + 1];
        DWORD length = sizeof name;
        const LONG read =
            RegEnumValueA(opened.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (read == ERROR_SUCCESS) {
            names.emplace_back(name, length);
        } else if (read != ERROR_MORE_DATA) {
            return read;
        }
    }
}

LONG RemoveValue(const RegistryValue& value) {
    UniqueRegKey key;
    const LONG opened = OpenKey(value.root, value.key, KEY_SET_VALUE, key);
    if (opened != ERROR_SUCCESS) {
        // A missing key can't hold the value, so that counts as removed too.
        return opened == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : opened;
    }
    const LONG removed = RegDeleteValueA(key.get(), value.name);
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}

} // namespace framework
