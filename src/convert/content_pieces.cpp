#include "convert/content_pieces.h"

#include "convert/binary_content.h"
#include "convert/line_ending_transforms.h"
#include "framework/fault_injection.h"

#include <new>

namespace eolwise {

namespace {

using framework::File;

constexpr unsigned char CR = '\r';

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
// area, twice as large as the two together.
bool ContentPieces::Allocate(std::uint32_t pieceSize) {
    memory_.reset();
    if (framework::FaultInjected(framework::FaultSite::Allocate)) {
        return false;
    }
    memory_.reset(new (std::nothrow) unsigned char[3 * (static_cast<std::size_t>(pieceSize) + 1)]);
    if (!memory_) {
        return false;
    }
    memory_[0] = CR;
    pieceSize_ = pieceSize;
    return true;
}

bool ContentPieces::HoldsNul(File& file) {
    unsigned char* const piece = memory_.get() + 1;
    for (;;) {
        const std::uint32_t read = file.Read(piece, pieceSize_);
        if (IsBinaryContent(piece, read)) {
            return true;
        }
        if (read < pieceSize_) {
            return false;
        }
    }
}

// Whether a CR belongs to a CR LF pair is decided by the byte after it, so a CR that ends a piece
// is held back, in the place in front of the next piece, and converted with that piece.
void ContentPieces::Convert(File& from, LineEndingMode mode, File& to) {
    Convert(from, mode,
            [&to](const unsigned char* bytes, std::uint32_t count) { to.Write(bytes, count); });
}

void ContentPieces::Convert(File& from, LineEndingMode mode, const Sink& sink) {
    const Transform transform = TransformFor(mode);
    unsigned char* const room = memory_.get() + 1;
    unsigned char* const output = room + pieceSize_;
    std::uint32_t held = 0;
    for (;;) {
        const std::uint32_t read = from.Read(room, pieceSize_);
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
            return;
        }
    }
}

} // namespace eolwise
