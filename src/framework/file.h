#pragma once

// A file on disk, opened without sharing. Every failure raises FileException; the destructor
// closes a file that is still open and never throws.

#include "framework/owners.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace framework {

class File {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        // Reading and writing both, through the one handle.
        modeReadWrite = 0x0002,
        // With modeWrite: make the file, or empty one that exists.
        modeCreate = 0x1000,
        // With modeCreate: fail with ERROR_FILE_EXISTS instead of emptying a file that exists.
        modeNoReplace = 0x2000,
        // Others may read the file while this handle holds it.
        shareRead = 0x4000,
        // Others may read, write and delete it: for a second look at a file another handle holds.
        shareAll = 0x8000,
    };

    File() = default;
    ~File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // With modeCreate, a file that is made anew gets security (null: the folder's) and the
    // attributes given; one that exists keeps its own security.
    void Open(const char* path, unsigned flags, PSECURITY_DESCRIPTOR security = nullptr,
              DWORD attributes = FILE_ATTRIBUTE_NORMAL);
    bool IsOpen() const { return static_cast<bool>(handle_); }

    std::uint64_t GetLength() const;

    // Reads up to count bytes and returns how many it read: fewer only at the end of the file.
    std::uint32_t Read(void* buffer, std::uint32_t count);

    // Reads exactly count bytes from where it stands. A file that ends before them raises.
    void ReadExactly(void* buffer, std::uint32_t count);

    // Reads exactly count bytes from offset, then stands again where it stood: for a second look
    // at bytes already read. A file that ends before them raises.
    void ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count);

    // Where the next read or write begins, counted from the first byte.
    std::uint64_t Position() const;

    // Moves back to the first byte, for a second pass over the file.
    void SeekToBegin();

    // Moves to offset bytes from the start, which may lie past the end.
    void SeekTo(std::uint64_t offset);

    // Writes all count bytes, or raises DiskFull for the ones that did not fit.
    void Write(const void* buffer, std::uint32_t count);

    // Ends the file where it stands: past the last byte read or written, or at its start after
    // SeekToBegin.
    void SetEndHere();

    // Makes what was written durable: on the disk, not only in the system's cache.
    void Flush();

    // The file's index on its volume (nFileIndexHigh and Low of its information), which no
    // other file there has while it exists.
    std::uint64_t Index() const;

    HANDLE handle() const { return handle_.get(); }

    // Closes the file; a failure to close (for example a write the system had deferred) raises.
    void Close();

private:
    [[noreturn]] void Fail() const;
    [[noreturn]] void Fail(DWORD error) const;

    UniqueFileHandle handle_;
    std::string path_;
};

// For measuring what durability costs only: Flush, and the registry's, do nothing while set.
void SkipFlushes(bool skip);
bool FlushesSkipped();

} // namespace framework
