#pragma once

// Which paths name a file on a disk. A name whose last part is a device's (nul.c, con.txt, aux.h:
// Windows before 11 maps them to the device whatever their folder and extension), a device path
// (\\.\, \\?\) or a relative one names no document of the add-in's: opening one can wait for ever
// on a console or a port.

#include <string>

namespace eolwise {

// Whether path names a file by a drive letter (C:\...) or a share (\\server\share\...), and not
// a device.
bool IsDiskFilePath(const std::string& path);

// The same, by a drive letter alone, on a drive of this computer: what recovery may open at a
// start, when no user asked for it.
bool IsLocalDiskPath(const std::string& path);

} // namespace eolwise
