#include "convert/content_comparison.h"

#include "convert/content_pieces.h"
#include "convert/rewrite_file.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/owners.h"

#include <algorithm>
#include <cstring>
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

Mixture CompareWithJournal(framework::File& document, framework::File& journal,
                           framework::File& again, const JournalRecord& record) {
    const std::uint64_t length = document.GetLength();
    ContentPieces pieces;
    if (!pieces.Allocate(kPieceSize, record.savedSize)) {
        throw std::bad_alloc();
    }
    const std::size_t room = 2 * (static_cast<std::size_t>(pieces.pieceSize()) + 1);
    std::unique_ptr<unsigned char[]> read(new unsigned char[room]);
    std::unique_ptr<unsigned char[]> saved(new unsigned char[room]);
    document.SeekToBegin();
    journal.SeekToBegin();
    again.SeekToBegin();
    std::uint64_t at = 0; // where the document is read up to
    bool allSaved = true;
    bool allConverted = true;
    bool mixed = true;
    // The document's bytes and the saved ones (zeros past the saved end) from at on, count of
    // them, against output (null past the output's end).
    const auto compare = [&](const unsigned char* output, std::uint32_t count) {
        const std::uint64_t inDocument = at < length ? length - at : 0;
        const std::uint32_t n = inDocument < count ? static_cast<std::uint32_t>(inDocument) : count;
        if (n == 0) {
            return;
        }
        const std::uint64_t inSaved = at < record.savedSize ? record.savedSize - at : 0;
        const std::uint32_t fromSaved = inSaved < n ? static_cast<std::uint32_t>(inSaved) : n;
        document.ReadExactly(read.get(), n);
        if (fromSaved != 0) {
            again.ReadExactly(saved.get(), fromSaved);
        }
        std::memset(saved.get() + fromSaved, 0, n - fromSaved);
        for (std::uint32_t k = 0; k < n; ++k) {
            const bool isSaved = read[k] == saved[k];
            const bool isConverted = output != nullptr && read[k] == output[k];
            allSaved = allSaved && isSaved;
            allConverted = allConverted && isConverted;
            mixed = mixed && (isSaved || isConverted);
        }
        at += n;
    };
    const ContentPieces::Passed passed = pieces.Convert(
        journal, record.savedSize, record.transform, [&](const ContentPieces::Piece& piece) {
            compare(piece.output, piece.outputCount);
            return mixed;
        });
    // Past the output's end, the saved content or zeros alone.
    while (mixed && at < length) {
        const std::uint64_t left = length - at;
        compare(nullptr,
                left < room ? static_cast<std::uint32_t>(left) : static_cast<std::uint32_t>(room));
    }
    if (!mixed || (length != record.savedSize && length != passed.written)) {
        return Mixture::Other;
    }
    if (allSaved && length == record.savedSize) {
        return Mixture::Saved;
    }
    if (allConverted && length == passed.written) {
        return Mixture::Converted;
    }
    return Mixture::Mixed;
}

Likeness CompareWithCopy(HANDLE file, const char* copyPath, LineEndingMode conversion) {
    ContentPieces pieces;
    const std::size_t room = 2 * (static_cast<std::size_t>(kPieceSize) + 1);
    std::unique_ptr<unsigned char[]> held(new (std::nothrow) unsigned char[room]);
    if (!held || !pieces.Allocate(kPieceSize, kPieceSize) ||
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
        pieces.Convert(copy, copy.GetLength(), SaveTransform{conversion},
                       [&](const ContentPieces::Piece& piece) {
                           const unsigned char* const bytes = piece.output;
                           const std::uint32_t count = piece.outputCount;
                           DWORD got = 0;
                           if (!ReadUpTo(file, held.get(), count, got)) {
                               same = false;
                               return false;
                           }
                           const unsigned char* const read = held.get();
                           const DWORD matched =
                               zeros ? 0
                                     : static_cast<DWORD>(
                                           std::mismatch(read, read + got, bytes).first - read);
                           zeros = zeros || matched < got;
                           same = AllZeros(read + matched, got - matched);
                           shorter = got < count;
                           return same && !shorter;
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
