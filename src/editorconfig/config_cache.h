#pragma once

// The config files read before, kept while they stay as they were, so that a save does not
// open and read again the files that the last one read: a file's size, times and attributes
// are asked for (one call) and its text is read only when one of them changed.

#include "editorconfig/config_reader.h"

#include <string>

namespace eolwise::editorconfig {

// The text of the config file at name, a name for the wide file API; false when it can't be
// opened or read (missing, denied, locked, a folder). A file written in the last two seconds
// before it was read is read again the next time, since its time may not yet show a later write
// of the same size (FAT keeps write times to two seconds).
bool ReadConfigFile(const std::wstring& name, ConfigText* text);

} // namespace eolwise::editorconfig
