#pragma once

// The add-in's one setting: the conversion mode, kept in the current user's hive.

#include "convert/line_ending_mode.h"

namespace eolwise {

// The module-wide mode: Default until the registry is read, changed by the options dialog.
extern LineEndingMode CurrentMode;

// Create the add-in key where it is missing and read "EnableM" into CurrentMode. Silent.
void LoadModeFromRegistry();

// Store CurrentMode as "EnableM" in the add-in key, if the key exists. Silent.
void SaveModeToRegistry();

} // namespace eolwise
