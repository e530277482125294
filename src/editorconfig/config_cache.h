#pragma once

// The config files read before, kept while they stay as they were, so that a save neither opens
// nor reads again the files that the last one read, nor looks again for one in a folder that
// had none. A kept file is used while its size, last-write time, change time, creation time,
// attributes and file index all stand. The index is asked through a handle, which costs an
// open; it is asked again only when the folder's own times moved, since no other file takes
// the name without a change to the folder (a create, a delete, a rename). A folder is trusted
// so only where the file system keeps change times (FAT keeps none, and leaves a folder's
// time alone when a file is made in it). Any time within two seconds of now is trusted for
// nothing: FAT keeps write times to two seconds, so a later write may not yet show.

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
