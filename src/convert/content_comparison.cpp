#include "convert/content_comparison.h"

#include "convert/content_pieces.h"
#include "convert/rewrite_file.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/owners.h"

#include <algorithm>
#include <memory>
#include <new>

namespace eolwise {

namespace {

// Reads up to count bytes; fewer only at the end. False when the read fails.
bool ReadUpTo(HANDLE file, unsigned char* buffer, DWORD count, DWORD& got) {
    got = 0;
    while (got < count) {
        DWORD read = 0;
        if (!ReadFile(file, buffer + got, count - got, &read, nullptr)) {
            return false;
        }
        if (read == 0) {
            break;
        }
        got += read;
    }
    return true;
}

bool AllZeros(const unsigned char* bytes, DWORD count) {
    return std::all_of(bytes, bytes + count, [](unsigned char byte) { return byte == 0; });
}

} // namespace

Likeness CompareWithCopy(HANDLE file, const char* copyPath, LineEndingMode conversion) {
    ContentPieces pieces;
    const std::size_t room = 2 * (static_cast<std::size_t>(kPieceSize) + 1);
    std::unique_ptr<unsigned char[]> held(new (std::nothrow) unsigned char[room]);
    if (!held || !pieces.Allocate(kPieceSize) ||
        SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        return Likeness::Different;
    }
    // The file holds the beginning of the copy's bytes while each piece matches in full, and
    // past the first byte that does not, zeros only: a write cut short leaves them where its
    // bytes had not reached the disk (Windows' copy sizes its file first; so does a cut power).
    // Saved text holds no zero of its own.
    bool same = true;
    bool zeros = false;
    bool shorter = false;
    try {
        framework::File copy;
        copy.Open(copyPath, framework::File::modeRead);
        pieces.Convert(copy, conversion, [&](const unsigned char* bytes, std::uint32_t count) {
            DWORD got = 0;
            if (!same || shorter) {
                return;
            }
            if (!ReadUpTo(file, held.get(), count, got)) {
                same = false;
                return;
            }
            const unsigned char* const read = held.get();
            const DWORD matched =
                zeros ? 0 : static_cast<DWORD>(std::mismatch(read, read + got, bytes).first - read);
            zeros = zeros || matched < got;
            same = AllZeros(read + matched, got - matched);
            shorter = got < count;
        });
    } catch (const framework::FileException&) {
        return Likeness::Different;
    }
    if (!same) {
        return Likeness::Different;
    }
    if (shorter) {
        return Likeness::Beginning;
    }
    unsigned char beyond = 0;
    DWORD got = 0;
    if (!ReadUpTo(file, &beyond, 1, got) || got != 0) {
        return Likeness::Different;
    }
    return zeros ? Likeness::Beginning : Likeness::Same;
}

bool HoldsTheCopy(const char* path, const char* copyPath) {
    const framework::UniqueFileHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && CompareWithCopy(file.get(), copyPath, LineEndingMode::Default) == Likeness::Same;
}

} // namespace eolwise
