#pragma once

// The document held open without sharing from the last look at it to its delete: while it is
// held no other program can open, write or delete it, and the delete goes through the same
// handle, so the file is gone when the handle closes instead of pending behind someone else's.

#include "framework/owners.h"

#include <windows.h>

#include <cstdint>

namespace eolwise {

// What shows that a file was written: its size and its last-write time.
struct FileStamp {
    std::uint64_t size = 0;
    FILETIME lastWrite = {};

    bool operator==(const FileStamp& other) const {
        return size == other.size && CompareFileTime(&lastWrite, &other.lastWrite) == 0;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file at path; false when it can't be read.
bool StampOf(const char* path, FileStamp& stamp);

// True when no file is at path (not when one is there but can't be looked at).
bool Gone(const char* path);

class DocumentHold {
public:
    enum class Result {
        Held,
        InUse,       // another program has the file open
        Unavailable, // no right to delete it, or it is gone: error says which
    };

    Result Take(const char* path, DWORD& error);

    // The held file's stamp; false when it can't be read.
    bool Stamp(FileStamp& stamp) const;

    enum class Deletion {
        Gone,
        Refused, // the system refused (a read-only file or volume): the file is in place, as it was
        // Taken, yet the file is still at its name: a handle that shares nothing (one that reads
        // only attributes, as file browsers and indexers keep) holds the delete pending, and the
        // file goes when that handle closes.
        Stayed,
    };

    // Deletes the held file through its handle and lets it go.
    Deletion Delete();

private:
    framework::UniqueFileHandle handle_;
    const char* path_ = nullptr;
};

} // namespace eolwise
