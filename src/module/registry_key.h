#pragma once

// Registry calls of the registration, each leaving its owner empty on failure.

#include "framework/owners.h"

#include <windows.h>

namespace eolwise {

LONG OpenKey(HKEY parent, const char* name, REGSAM access, framework::UniqueRegKey& key);

// Creates parent\name where it is missing, opened for values and subkeys.
LONG CreateKey(HKEY parent, const char* name, framework::UniqueRegKey& key);

// A REG_SZ value stored with its terminating zero; a null name is the key's default value.
LONG SetText(HKEY key, const char* name, const char* text);

} // namespace eolwise
