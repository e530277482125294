#include "convert/disk_paths.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace eolwise {

namespace {

constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};

bool IsDeviceName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (const char* device : kDevices) {
        if (_stricmp(base.c_str(), device) == 0) {
            return true;
        }
    }
    // COM1 to COM9, LPT1 to LPT9.
    return base.size() == 4 && base[3] >= '1' && base[3] <= '9' &&
           (_strnicmp(base.c_str(), "COM", 3) == 0 || _strnicmp(base.c_str(), "LPT", 3) == 0);
}

bool HasDriveLetter(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool IsShare(const std::string& path) {
    // \\server\share\..., never \\.\ or \\?\ (devices and the system's own name space).
    return path.size() > 4 && (path[0] == '\\' || path[0] == '/') &&
           (path[1] == '\\' || path[1] == '/') && path[2] != '.' && path[2] != '?' &&
           path.find_first_of("\\/", 2) != std::string::npos;
}

} // namespace

bool IsDiskFilePath(const std::string& path) {
    return (HasDriveLetter(path) || IsShare(path)) && !IsDeviceName(path) &&
           path.find('\0') == std::string::npos;
}

bool IsLocalDiskPath(const std::string& path) {
    if (!HasDriveLetter(path) || !IsDiskFilePath(path)) {
        return false;
    }
    const char root[] = {path[0], ':', '\\', '\0'};
    switch (GetDriveTypeA(root)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK:
    case DRIVE_CDROM:
        return true;
    default:
        return false;
    }
}

} // namespace eolwise
