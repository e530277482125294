#include "file_steps.h"

#include "framework/owners.h"

#include <windows.h>

#include <memory>

namespace {

using framework::UniqueFileHandle;

UniqueFileHandle OpenFile(const std::string& path, DWORD access, DWORD disposition) {
    return UniqueFileHandle(
        CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

bool BareFileSteps(const std::string& document, const std::string& copy, std::uint32_t pieceSize) {
    // On a cache line, like the rewrite's piece.
    constexpr std::uintptr_t kLine = 64;
    const std::unique_ptr<unsigned char[]> memory(new unsigned char[pieceSize + kLine - 1]);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory.get());
    unsigned char* const piece = memory.get() + (kLine - start % kLine) % kLine;
    if (!CopyFileA(document.c_str(), copy.c_str(), FALSE)) {
        return false;
    }
    UniqueFileHandle from = OpenFile(copy, GENERIC_READ, OPEN_EXISTING);
    std::uint64_t length = 0;
    DWORD read = 0;
    while (from && ReadFile(from.get(), piece, pieceSize, &read, nullptr) && read != 0) {
        length += read;
    }
    DeleteFileA(document.c_str());
    UniqueFileHandle to = OpenFile(document, GENERIC_WRITE, CREATE_ALWAYS);
    bool written = from && to;
    for (std::uint64_t left = length; written && left != 0;) {
        const DWORD count = left < pieceSize ? static_cast<DWORD>(left) : pieceSize;
        DWORD wrote = 0;
        written = WriteFile(to.get(), piece, count, &wrote, nullptr) && wrote == count;
        left -= count;
    }
    to.reset();
    from.reset();
    return DeleteFileA(copy.c_str()) && written;
}
