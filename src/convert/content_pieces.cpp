#include "convert/content_pieces.h"

#include "convert/file_content_source.h"
#include "convert/line_ending_transforms.h"
#include "convert/piece_memory.h"
#include "framework/fault_injection.h"

#include <new>

namespace eolwise {

namespace {

using framework::File;

constexpr unsigned char CR = '\r';

using Transform = std::uint32_t (*)(const unsigned char* input, std::uint32_t n,
                                    unsigned char* output);

// The line endings alone go through the transforms straight; trimming and the final line break
// go through the stream, which may hold back runs of any length.
bool NeedsStream(const SaveTransform& transform) {
    return transform.trimTrailingWhitespace || transform.finalNewline != FinalNewline::Leave;
}

// Whether the output, changed already, can no longer come out longer than the input: with no
// Windows endings, what the stream holds comes out at most once, and the final line break adds
// at most a CR LF, which the bytes dropped so far make up for.
bool CannotGrowFurther(const SaveTransform& transform, const TransformStream& stream) {
    if (!stream.Changed() || transform.endings == LineEndingMode::Windows) {
        return false;
    }
    const std::uint64_t growth = transform.finalNewline == FinalNewline::Insert ? 2 : 0;
    return stream.Taken() >= stream.Given() + stream.Pending() + growth;
}

Transform TransformFor(const SaveTransform& transform) {
    if (transform.endings == LineEndingMode::Unix) {
        return ConvertToUnix;
    }
    return transform.endings == LineEndingMode::Windows ? ConvertToWindows : nullptr;
}

} // namespace

// The memory: the piece, placed as PlacePiece says, then the output area, twice as large as the
// piece and its CR.
bool ContentPieces::Allocate(std::uint32_t pieceSize, std::uint64_t contentSize) {
    memory_.reset();
    piece_ = nullptr;
    streamAllocated_ = false;
    if (framework::FaultInjected(framework::FaultSite::Allocate)) {
        return false;
    }
    if (contentSize < pieceSize) {
        pieceSize = contentSize == 0 ? 1 : static_cast<std::uint32_t>(contentSize);
    }
    const std::size_t size = 3 * (static_cast<std::size_t>(pieceSize) + 1) + kPieceMemoryExtra;
    memory_.reset(new (std::nothrow) unsigned char[size]);
    if (!memory_) {
        return false;
    }
    piece_ = PlacePiece(memory_.get());
    pieceSize_ = pieceSize;
    return true;
}

// Whether a CR belongs to a CR LF pair is decided by the byte after it, so a CR that ends a piece
// is held back, in the place in front of the next piece, and converted with that piece. With
// the endings alone, the output differs from the input exactly when its length does.

ContentPieces::Passed ContentPieces::Convert(File& from, std::uint64_t size,
                                             const SaveTransform& transform, const Sink& sink,
                                             Output wanted) {
    if (NeedsStream(transform)) {
        return ConvertInStream(from, size, transform, sink, wanted);
    }
    const Transform convert = TransformFor(transform);
    unsigned char* const room = piece_;
    unsigned char* const output = room + pieceSize_;
    std::uint32_t held = 0;
    Passed passed;
    for (;;) {
        const std::uint64_t left = size - passed.read;
        const std::uint32_t want =
            left < pieceSize_ ? static_cast<std::uint32_t>(left) : pieceSize_;
        if (want != 0) {
            from.ReadExactly(room, want);
        }
        const std::uint32_t read = want;
        passed.read += read;
        const bool last = passed.read == size;
        Piece piece = {room, read, room, read, last, false};
        // Only Windows endings make the endings' output longer.
        if (wanted == Output::UntilItDiffers && passed.differs &&
            transform.endings != LineEndingMode::Windows) {
            passed.whole = false;
            piece.output = nullptr;
            piece.outputCount = 0;
            piece.differs = true;
            if (!sink(piece)) {
                passed.stopped = true;
                return passed;
            }
            if (last) {
                return passed;
            }
            continue;
        }
        if (convert != nullptr) {
            const unsigned char* const start = room - held;
            const std::uint32_t n = held + read;
            held = !last && n != 0 && start[n - 1] == CR ? 1 : 0;
            piece.output = output;
            piece.outputCount = convert(start, n - held, output);
        }
        passed.written += piece.outputCount;
        passed.differs = passed.differs || passed.written + held != passed.read;
        piece.differs = passed.differs;
        if (!sink(piece)) {
            passed.stopped = true;
            return passed;
        }
        if (last) {
            return passed;
        }
    }
}

// The stream reads each piece into memory of its own and gives its output as it goes, which may
// be more than a piece where it gives a run held back: each part goes to sink before the piece.
ContentPieces::Passed ContentPieces::ConvertInStream(File& from, std::uint64_t size,
                                                     const SaveTransform& transform,
                                                     const Sink& sink, Output wanted) {
    if (!streamAllocated_) {
        if (!stream_.Allocate(pieceSize_)) {
            throw std::bad_alloc();
        }
        streamAllocated_ = true;
    }
    Passed passed;
    FileContentSource source(from, from.Position());
    const TransformStream::Sink give = [&](const unsigned char* bytes, std::uint32_t count) {
        passed.written += count;
        passed.differs = passed.differs || stream_.Changed();
        if (!passed.stopped && !sink(Piece{nullptr, 0, bytes, count, false, passed.differs})) {
            passed.stopped = true;
        }
    };
    stream_.Start(transform, source, give);
    for (;;) {
        const std::uint64_t left = size - passed.read;
        const std::uint32_t want =
            left < pieceSize_ ? static_cast<std::uint32_t>(left) : pieceSize_;
        if (want != 0) {
            from.ReadExactly(stream_.Piece(), want);
        }
        const std::uint32_t read = want;
        passed.read += read;
        const bool last = passed.read == size;
        if (wanted == Output::Whole || !CannotGrowFurther(transform, stream_)) {
            stream_.Take(read);
            if (last) {
                stream_.Finish();
            }
            passed.differs = stream_.Changed();
        } else {
            passed.whole = false;
        }
        if (passed.stopped ||
            !sink(Piece{stream_.Piece(), read, nullptr, 0, last, passed.differs})) {
            passed.stopped = true;
            return passed;
        }
        if (last) {
            return passed;
        }
    }
}

} // namespace eolwise
