#pragma once

// The config files read before, kept while they stay as they were (framework/kept_files.h), so
// that a save neither opens nor reads again the files that the last one read, nor looks again
// for one in a folder that had none: a kept file is used while its size, times and file index
// stand.

#include "editorconfig/config_reader.h"

#include <windows.h>

#include <memory>
#include <string>

namespace eolwise::editorconfig {

// The most bytes of config files that one lookup reads, the nearest first: a file that would
// take it past this is skipped as one that can't be read, so that no config makes a save wait
// long nor take much memory.
constexpr ULONGLONG kMostConfigBytes = 2 * 1024 * 1024;

// The config file configName in folder (as the path's one form writes it: "C:\a", or "C:" for
// the drive's root); null when it is missing, can't be opened or read (denied, locked, a
// folder), or is larger than budget. budget: the bytes that the lookup may still read, less
// this file's size when it is taken. Throws only std::bad_alloc.
std::shared_ptr<const ConfigText> ReadConfigFile(const std::wstring& folder,
                                                 const std::wstring& configName, ULONGLONG* budget);

} // namespace eolwise::editorconfig
