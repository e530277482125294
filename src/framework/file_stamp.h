#pragma once

// What the file system tells of a file without reading it, to know that it is still the file
// it was: its size, last-write, change and creation times, and through a handle its file
// index. The change time moves at every change of content or of the file's own record (times
// put back, attributes, a rename), and cannot be put back by SetFileTime. Attributes are kept
// apart from the stamp: Wine shows a name that starts with a dot as hidden when asked by name,
// not through a handle.

#include <windows.h>

#include <string>

namespace framework {

// Two seconds, in the 100 ns units of file times: FAT keeps write times to two seconds, so a
// write within that of an earlier one may not show in its time.
constexpr ULONGLONG kFileTimeGrain = 2 * 10000000ull;

struct FileStamp {
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;
    ULONGLONG change = 0; // 0 where the file system keeps none (FAT)
    ULONGLONG creation = 0;

    bool operator==(const FileStamp& other) const {
        return size == other.size && lastWrite == other.lastWrite && change == other.change &&
               creation == other.creation;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file or folder named verbatim ("\\?\C:\a\b", "\\?\UNC\server\share\a"; a
// root with its '\'), in one call and without opening it, and its attributes where asked;
// false when it is not there or can't be asked.
bool StampByName(const std::wstring& verbatim, FileStamp* stamp, DWORD* attributes = nullptr);

// The stamp of an open file, and its index, which tells it from any other file of its volume.
bool StampByHandle(HANDLE file, FileStamp* stamp, ULONGLONG* index);

// Now, in the units of file times.
ULONGLONG TimeNow();

// Whether the stamp's times are old enough at now that no write within their grain can hide
// behind them. A folder's also needs a change time, without which its times are not kept as
// the names in it change.
bool Settled(const FileStamp& stamp, ULONGLONG now, bool folder);

} // namespace framework
