#include "convert/content_pieces.h"

#include "convert/binary_content.h"
#include "convert/line_ending_transforms.h"
#include "framework/fault_injection.h"

#include <new>

namespace eolwise {

namespace {

using framework::File;

constexpr unsigned char CR = '\r';
constexpr std::uintptr_t kLine = 64;

using Transform = std::uint32_t (*)(const unsigned char* input, std::uint32_t n,
                                    unsigned char* output);

Transform TransformFor(LineEndingMode mode) {
    if (mode == LineEndingMode::Unix) {
        return ConvertToUnix;
    }
    return mode == LineEndingMode::Windows ? ConvertToWindows : nullptr;
}

} // namespace

// The memory: the place of a CR held back from the piece before, the piece, then the output
// area, twice as large as the two together. The piece starts on a cache line: on one processor
// measured, reads into a buffer that starts a few bytes into a page took five times as long.
bool ContentPieces::Allocate(std::uint32_t pieceSize) {
    memory_.reset();
    piece_ = nullptr;
    if (framework::FaultInjected(framework::FaultSite::Allocate)) {
        return false;
    }
    const std::size_t size = 3 * (static_cast<std::size_t>(pieceSize) + 1) + kLine - 1;
    memory_.reset(new (std::nothrow) unsigned char[size]);
    if (!memory_) {
        return false;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory_.get()) + 1;
    piece_ = memory_.get() + 1 + ((kLine - start % kLine) % kLine);
    piece_[-1] = CR;
    pieceSize_ = pieceSize;
    return true;
}

bool ContentPieces::CopyUnlessNul(File& from, File& to, std::uint64_t& copied) {
    copied = 0;
    for (;;) {
        const std::uint32_t read = from.Read(piece_, pieceSize_);
        if (IsBinaryContent(piece_, read)) {
            return true;
        }
        to.Write(piece_, read);
        copied += read;
        if (read < pieceSize_) {
            return false;
        }
    }
}

// Whether a CR belongs to a CR LF pair is decided by the byte after it, so a CR that ends a piece
// is held back, in the place in front of the next piece, and converted with that piece.
std::uint64_t ContentPieces::Convert(File& from, LineEndingMode mode, File& to) {
    return Convert(from, mode, [&to](const unsigned char* bytes, std::uint32_t count) {
        to.Write(bytes, count);
    });
}

std::uint64_t ContentPieces::Replace(File& from, LineEndingMode mode, File& to) {
    to.SeekToBegin();
    to.SetEndHere();
    from.SeekToBegin();
    const std::uint64_t read = Convert(from, mode, to);
    to.Flush();
    return read;
}

std::uint64_t ContentPieces::Convert(File& from, LineEndingMode mode, const Sink& sink) {
    const Transform transform = TransformFor(mode);
    unsigned char* const room = piece_;
    unsigned char* const output = room + pieceSize_;
    std::uint32_t held = 0;
    std::uint64_t total = 0;
    for (;;) {
        const std::uint32_t read = from.Read(room, pieceSize_);
        total += read;
        const bool last = read < pieceSize_;
        if (transform == nullptr) {
            sink(room, read);
        } else {
            const unsigned char* const piece = room - held;
            const std::uint32_t n = held + read;
            held = !last && piece[n - 1] == CR ? 1 : 0;
            sink(output, transform(piece, n - held, output));
        }
        if (last) {
            return total;
        }
    }
}

} // namespace eolwise
