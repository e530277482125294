#include "git/config_value.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace eolwise::git {
namespace {

// ASCII letters compared without regard to case, as Git compares config words.
bool SameWord(const std::string& value, const char* word) {
    size_t at = 0;
    for (; word[at] != '\0'; ++at) {
        if (at == value.size()) {
            return false;
        }
        char c = value[at];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
        if (c != word[at]) {
            return false;
        }
    }
    return at == value.size();
}

// A number as Git reads one in config: any base strtol takes, a unit k, m or g, within an int.
bool ParseNumber(const std::string& text, long long* number) {
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || errno == ERANGE) {
        return false;
    }
    long long factor = 1;
    const std::string unit(end);
    if (unit.empty()) {
        factor = 1;
    } else if (SameWord(unit, "k")) {
        factor = 1024;
    } else if (SameWord(unit, "m")) {
        factor = 1024 * 1024;
    } else if (SameWord(unit, "g")) {
        factor = 1024 * 1024 * 1024;
    } else {
        return false;
    }
    if (value > INT_MAX / factor || value < INT_MIN / factor) {
        return false;
    }
    *number = value * factor;
    return true;
}

} // namespace

bool ParseBoolean(const ConfigValue& value, bool* result) {
    if (value.bare) {
        *result = true;
        return true;
    }
    if (value.value.empty()) {
        *result = false;
        return true;
    }
    if (SameWord(value.value, "true") || SameWord(value.value, "yes") ||
        SameWord(value.value, "on")) {
        *result = true;
        return true;
    }
    if (SameWord(value.value, "false") || SameWord(value.value, "no") ||
        SameWord(value.value, "off")) {
        *result = false;
        return true;
    }
    long long number = 0;
    if (!ParseNumber(value.value, &number)) {
        return false;
    }
    *result = number != 0;
    return true;
}

} // namespace eolwise::git
