#pragma once

// A number kept in the add-in's key, as the settings keep theirs.

#include <windows.h>

#include <cstdint>

namespace eolwise {

// Reads up to four bytes of the value, whatever its type, as a little-endian number; a shorter
// value fills the low bytes. False when there is no such value or it is longer.
bool ReadAddInNumber(HKEY addIn, const char* name, std::int32_t& number);

// Stores number as a REG_DWORD in the add-in's key, if the key exists. Silent.
void WriteAddInNumber(const char* name, std::uint32_t number);

} // namespace eolwise
