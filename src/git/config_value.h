#pragma once

#include <string>

namespace eolwise::git {

// One config key's last value, and the line that set it.
struct ConfigValue {
    std::string value; // unquoted and unescaped, as Git gives it; empty for a bare "key"
    bool bare = false; // "key" without "=": true as a boolean
    std::wstring file; // the config file that holds the line
    int line = 0;      // 1-based; 0 where no file sets the key

    bool IsSet() const { return line != 0; }
};

// Git's booleans: true, yes, on, false, no, off (any case), the empty value (false), a number
// (non-zero is true) and a bare key (true). False, and *result untouched, for anything else.
bool ParseBoolean(const ConfigValue& value, bool* result);

} // namespace eolwise::git
