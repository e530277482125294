#pragma once

// Reading the small files Git keeps its rules in (config, attributes, "gitdir:" files), each
// through the wide file API, and the stamp that tells a cache whether a file read before still
// holds what it held.

#include "framework/file_stamp.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace eolwise::git {

// What a file looks like from outside: enough to tell that it changed without reading it.
struct FileStamp {
    bool exists = false;
    DWORD attributes = 0;
    framework::FileStamp times;

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file or folder at name (one call); exists false where there is none.
FileStamp StampOf(const std::wstring& name);

// While one lives, on the thread that made it, StampOf asks for each name once: one lookup's
// discovery, config and attribute files watch many of the same folders. Made, like every
// StampOf of the room's caches, under their hold (cache_hold.h). Throws only std::bad_alloc.
class StampScope {
public:
    StampScope();
    ~StampScope();
    StampScope(const StampScope&) = delete;
    StampScope& operator=(const StampScope&) = delete;

private:
    bool owns_; // the outermost scope, whose stamps these are
};

// Whether a file with this stamp may have been written again since without its stamp showing it:
// written or changed in the last two seconds (FAT keeps write times to two seconds).
bool MayChangeUnseen(const FileStamp& stamp);

// What tells a cache that the file at a name is as it was, cheaply where it is missing: the
// file's own stamp where it exists; where it does not, that of the nearest folder above it that
// does, which moves when a name in it comes or goes. (Looking up a missing name costs a look
// through its folder; a name that exists is found at once.)
struct Presence {
    std::wstring name;    // the file's
    std::wstring watched; // the name, or the folder above it that stands for it
    FileStamp stamp;
    bool exists = false; // whether the name itself was there

    // Whether the name is still as this says: one look-up. False where it can't tell.
    bool Stands() const;
};

// The presence of the file at name (absolute, normal).
Presence PresenceOf(const std::wstring& name);

enum class ReadStatus {
    Read,     // bytes holds the whole file
    Missing,  // no file of that name (or a folder)
    TooLarge, // limit bytes or more: nothing read
    Failed,   // denied, locked, or a read that failed
};

// The whole file at name, if it holds fewer than limit bytes. Throws only std::bad_alloc.
ReadStatus ReadWholeFile(const std::wstring& name, std::uint64_t limit, std::string* bytes);

} // namespace eolwise::git
