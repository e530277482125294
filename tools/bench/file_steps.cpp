#include "file_steps.h"

#include "framework/owners.h"

#include <windows.h>

#include <memory>

namespace {

using framework::UniqueFileHandle;

UniqueFileHandle OpenFile(const std::string& path, DWORD disposition) {
    return UniqueFileHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads from where it stands to its end and writes each piece to to.
bool CopyPieces(HANDLE from, HANDLE to, unsigned char* piece, std::uint32_t pieceSize) {
    // A short read marks the end, so a file of exactly two pieces takes a third read of 0 bytes,
    // which writes nothing. pieceSize must be above 0, or read < pieceSize could not hold.
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, piece, pieceSize, &read, nullptr)) {
            return false;
        }
        DWORD wrote = 0;
        if (read != 0 && (!WriteFile(to, piece, read, &wrote, nullptr) || wrote != read)) {
            return false;
        }
        if (read < pieceSize) {
            return true;
        }
    }
}

} // namespace

bool BareFileSteps(const std::string& document, const std::string& copy, std::uint32_t pieceSize,
                   bool flush, bool cutFirst) {
    UniqueFileHandle held = OpenFile(document, OPEN_EXISTING);
    if (!held) {
        return false;
    }
    const DWORD size = GetFileSize(held.get(), nullptr);
    // One more byte than a small document holds, so that its first read is its last.
    if (size < pieceSize) {
        pieceSize = size + 1;
    }
    // On a cache line, like the rewrite's piece.
    constexpr std::uintptr_t kLine = 64;
    const std::unique_ptr<unsigned char[]> memory(new unsigned char[pieceSize + kLine - 1]);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory.get());
    unsigned char* const piece = memory.get() + (kLine - start % kLine) % kLine;
    UniqueFileHandle to = OpenFile(copy, CREATE_NEW);
    const bool done = to && CopyPieces(held.get(), to.get(), piece, pieceSize) &&
                      (!flush || FlushFileBuffers(to.get())) &&
                      SetFilePointer(held.get(), 0, nullptr, FILE_BEGIN) == 0 &&
                      (!cutFirst || SetEndOfFile(held.get())) &&
                      SetFilePointer(to.get(), 0, nullptr, FILE_BEGIN) == 0 &&
                      CopyPieces(to.get(), held.get(), piece, pieceSize) &&
                      SetEndOfFile(held.get()) && (!flush || FlushFileBuffers(held.get()));
    to.reset();
    held.reset();
    return DeleteFileA(copy.c_str()) && done;
}
