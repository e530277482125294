#pragma once

// Where the build put the module and the host's stand-in type libraries, as Windows paths.

#include <windows.h>

#include <string>

namespace eolwise::test {

inline std::string WindowsPath(const char* buildPath) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(buildPath, MAX_PATH, full, nullptr);
    return full;
}

inline std::string DllPath() {
    return WindowsPath(EOLWISE_DLL_PATH);
}

inline std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace eolwise::test
