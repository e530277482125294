#pragma once

// The user that the process runs as, by its token: the same in each of the user's sessions,
// elevated or not.

#include <windows.h>

#include <string>

namespace framework {

// The user's SID as text (S-1-5-21-...), read once a process; false, with the system's error,
// when the token can't be read.
bool ReadProcessUserSid(std::string& sid, DWORD& error);

} // namespace framework
