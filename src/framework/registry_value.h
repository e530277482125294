#pragma once

// One value of the registry that a caller names (root, key, value name), holding a list of
// strings. The key is made where it is missing when the value is written.

#include <windows.h>

#include <string>
#include <vector>

namespace framework {

struct RegistryValue {
    HKEY root;
    const char* key;
    const char* name;
};

// Strings, none of them empty, in the REG_MULTI_SZ form: each ended by a NUL, one more at the end.
std::string MultiStringData(const std::vector<std::string>& strings);

// The strings back from that form, read up to its end whether or not the NULs are there.
std::vector<std::string> MultiStrings(const std::string& data);

// Stores strings, none of them empty, as one REG_MULTI_SZ value. Returns a Win32 error code.
LONG WriteStrings(const RegistryValue& value, const std::vector<std::string>& strings);

// Reads the strings back; ERROR_FILE_NOT_FOUND when there is no such value or key.
LONG ReadStrings(const RegistryValue& value, std::vector<std::string>& strings);

// Makes the value's key durable on the disk (a costly call: it writes out the whole hive).
LONG FlushValue(const RegistryValue& value);

// The names of the values in the key at root; none when there is no such key.
LONG ReadValueNames(HKEY root, const char* key, std::vector<std::string>& names);

// Removes the value; a value that is not there counts as removed.
LONG RemoveValue(const RegistryValue& value);

} // namespace framework
