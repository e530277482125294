#pragma once

// The registry calls of the module: each fills an owner, leaves it empty on failure, and returns
// the Win32 error code.

#include "framework/owners.h"

#include <windows.h>

namespace framework {

LONG OpenKey(HKEY parent, const char* name, REGSAM access, UniqueRegKey& key);

// Creates parent\name, and every key missing on the way, where it is missing; non-volatile.
LONG CreateKey(HKEY parent, const char* name, UniqueRegKey& key,
               REGSAM access = KEY_SET_VALUE | KEY_CREATE_SUB_KEY);

// A REG_SZ value stored with its terminating zero; a null name is the key's default value.
LONG SetText(HKEY key, const char* name, const char* text);
// The same for a text that the ANSI code page may not hold.
LONG SetText(HKEY key, const char* name, const wchar_t* text);

} // namespace framework
