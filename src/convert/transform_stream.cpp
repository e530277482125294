#include "convert/transform_stream.h"

#include "convert/blanks_before_breaks.h"
#include "convert/line_ending_transforms.h"
#include "convert/piece_memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace eolwise {

namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr unsigned char kCrLf[] = {CR, LF};
// Held-back bytes are read again in chunks of at most this, whatever their run's length.
constexpr std::uint32_t kRereadChunk = 64 << 10;
// Trimmed after their conversion in chunks of about this.
constexpr std::uint32_t kTrimChunk = 32 << 10;

} // namespace

// The memory: the piece, placed as PlacePiece says, the output area of twice the piece and its CR,
// the area that a chunk is converted into before it is trimmed, then the chunk that held-back bytes
// are read again into and its output.
bool TransformStream::Allocate(std::uint32_t pieceSize) {
    memory_.reset();
    piece_ = nullptr;
    const std::size_t piece = pieceSize;
    const std::size_t output = 2 * (piece + 1);
    const std::size_t chunk = 2 * (static_cast<std::size_t>(kTrimChunk) + 1);
    const std::uint32_t reread = std::min(pieceSize, kRereadChunk);
    const std::size_t size =
        kPieceMemoryExtra + piece + output + chunk + 3 * static_cast<std::size_t>(reread);
    memory_.reset(new (std::nothrow) unsigned char[size]);
    if (!memory_) {
        return false;
    }
    piece_ = PlacePiece(memory_.get());
    output_ = piece_ + piece;
    chunk_ = output_ + output;
    reread_ = chunk_ + chunk;
    rereadOutput_ = reread_ + reread;
    pieceSize_ = pieceSize;
    rereadSize_ = reread;
    return true;
}

void TransformStream::Start(const SaveTransform& transform, EarlierContent& source,
                            const Sink& sink) {
    source_ = &source;
    sink_ = &sink;
    transform_ = transform;
    convert_ = transform.endings == LineEndingMode::Unix      ? ConvertToUnix
               : transform.endings == LineEndingMode::Windows ? ConvertToWindows
                                                              : nullptr;
    // A mode of no meaning (the registry holds any number) leaves the endings as saved.
    transform_.endings = convert_ != nullptr ? transform.endings : LineEndingMode::Default;
    trim_ = transform.trimTrailingWhitespace;
    remove_ = transform.finalNewline == FinalNewline::Remove;
    taken_ = 0;
    given_ = 0;
    changed_ = false;
    last_ = 0;
    frontCr_ = false;
    heldStart_ = 0;
    heldBreaksEnd_ = 0;
    firstBreak_ = FirstBreak::Unknown;
}

// A piece is cut in two: the body, up to the run at its end of bytes that may yet go (blanks when
// trimming, breaks when removing the last ones, a CR that may pair with an LF), and that run.
// The body goes out at once; the run joins whatever was held before it when the piece is all
// run, else replaces it, once the body's first bytes have said what the old one becomes.
void TransformStream::Take(std::uint32_t count) {
    if (count == 0) {
        return;
    }
    const unsigned char* const p = piece_;
    const std::uint64_t offset = taken_;
    taken_ += count;
    if (transform_.finalNewline == FinalNewline::Insert &&
        transform_.endings == LineEndingMode::Default) {
        NoteFirstBreak(p, count);
    }
    if (frontCr_ && p[0] != LF) {
        Give(&CR, 1);
        frontCr_ = false;
    }
    std::uint32_t tail = count;
    while (tail > 0 && Holds(p[tail - 1])) {
        --tail;
    }
    std::uint32_t runBreaks = count;
    while (runBreaks > tail && !IsBreak(p[runBreaks - 1])) {
        --runBreaks;
    }
    if (tail == 0) {
        if (heldStart_ == offset) {
            heldBreaksEnd_ = offset;
        }
        if (runBreaks > 0) {
            heldBreaksEnd_ = offset + runBreaks;
        }
        return;
    }
    if (heldStart_ != offset) {
        // The blanks at the held run's end, and those that open the piece, stay unless a break
        // comes first. Trimming, the piece holds a byte that is neither.
        std::uint32_t first = 0;
        while (trim_ && IsBlank(p[first])) {
            ++first;
        }
        GiveHeld(offset, !IsBreak(p[first]));
    }
    std::uint32_t end = tail;
    const bool pendingCr = convert_ != nullptr && tail == count && p[count - 1] == CR;
    if (pendingCr) {
        --end;
        while (trim_ && end > 0 && IsBlank(p[end - 1])) {
            --end;
            changed_ = true;
        }
    }
    if (end > 0 || frontCr_) {
        GiveBody(p - (frontCr_ ? 1 : 0), end + (frontCr_ ? 1 : 0));
    }
    frontCr_ = pendingCr;
    heldStart_ = offset + tail;
    heldBreaksEnd_ = runBreaks > tail ? offset + runBreaks : heldStart_;
}

void TransformStream::Finish() {
    if (frontCr_) {
        Give(&CR, 1);
        frontCr_ = false;
    }
    if (heldStart_ != taken_) {
        changed_ = true;
        heldStart_ = taken_;
    }
    if (transform_.finalNewline != FinalNewline::Insert || given_ == 0 || IsBreak(last_)) {
        return;
    }
    changed_ = true;
    if (transform_.endings == LineEndingMode::Unix ||
        (transform_.endings == LineEndingMode::Default && firstBreak_ == FirstBreak::Lf)) {
        Give(&LF, 1);
    } else if (transform_.endings == LineEndingMode::Default &&
               (firstBreak_ == FirstBreak::Cr || firstBreak_ == FirstBreak::CrAtPieceEnd)) {
        Give(&CR, 1);
    } else {
        Give(kCrLf, 2);
    }
}

bool TransformStream::Holds(unsigned char c) const {
    return (trim_ && IsBlank(c)) || (remove_ && IsBreak(c));
}

void TransformStream::NoteFirstBreak(const unsigned char* piece, std::uint32_t count) {
    if (firstBreak_ == FirstBreak::CrAtPieceEnd) {
        firstBreak_ = piece[0] == LF ? FirstBreak::CrLf : FirstBreak::Cr;
    }
    if (firstBreak_ != FirstBreak::Unknown) {
        return;
    }
    const unsigned char* const end = piece + count;
    const unsigned char* const at = std::find_if(piece, end, IsBreak);
    if (at == end) {
        return;
    }
    firstBreak_ = *at == LF       ? FirstBreak::Lf
                  : at + 1 == end ? FirstBreak::CrAtPieceEnd
                  : at[1] == LF   ? FirstBreak::CrLf
                                  : FirstBreak::Cr;
}

// The held run goes out: its breaks converted, the blanks before them dropped, and the blanks
// after the last one kept or dropped as what follows says. A CR that ends it right before end
// pairs with what follows, so it is left to go in front of that.
void TransformStream::GiveHeld(std::uint64_t end, bool keepLastBlanks) {
    bool cr = false;
    GiveLineBreaks(heldStart_, heldBreaksEnd_, cr);
    if (cr && heldBreaksEnd_ == end) {
        frontCr_ = true;
    } else if (cr) {
        Give(&CR, 1);
    }
    if (heldBreaksEnd_ != end && keepLastBlanks) {
        GiveAgain(heldBreaksEnd_, end);
    } else if (heldBreaksEnd_ != end) {
        changed_ = true;
    }
    heldStart_ = end;
}

// The breaks of [from, to), read again; the blanks between them are dropped. cr says that a CR
// was read and not given yet, since the byte after it decides whether it pairs with an LF.
void TransformStream::GiveLineBreaks(std::uint64_t from, std::uint64_t to, bool& cr) {
    const LineEndingMode endings = transform_.endings;
    while (from != to) {
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(to - from, rereadSize_));
        source_->Reread(from, reread_, count);
        from += count;
        unsigned char* out = rereadOutput_;
        for (std::uint32_t k = 0; k < count; ++k) {
            const unsigned char c = reread_[k];
            if (c == LF) {
                const bool crLf =
                    cr ? endings != LineEndingMode::Unix : endings == LineEndingMode::Windows;
                changed_ = changed_ || crLf != cr;
                if (crLf) {
                    *out++ = CR;
                }
                *out++ = LF;
                cr = false;
                continue;
            }
            if (cr) {
                *out++ = CR;
            }
            cr = c == CR;
            // Else a blank before a break, dropped.
            changed_ = changed_ || !cr;
        }
        Give(rereadOutput_, static_cast<std::uint32_t>(out - rereadOutput_));
    }
}

// [from, to) read again and given as it is.
void TransformStream::GiveAgain(std::uint64_t from, std::uint64_t to) {
    while (from != to) {
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(to - from, rereadSize_));
        source_->Reread(from, reread_, count);
        from += count;
        Give(reread_, count);
    }
}

// Bytes whose every run of blanks is followed, inside them, by what decides it, and that end with
// nothing that waits for the next byte.
void TransformStream::GiveBody(const unsigned char* bytes, std::uint32_t count) {
    if (convert_ == nullptr && !trim_) {
        Give(bytes, count);
        return;
    }
    // Most files saved with trimming on have been trimmed before: the bytes that hold nothing to
    // trim are found first, and go out as they would without it.
    if (convert_ == nullptr) {
        if (FindBreakAfterBlank(bytes, count, 0) == count) {
            Give(bytes, count);
            return;
        }
        const std::uint32_t kept = DropBlanksBeforeBreaks(bytes, count, output_, 0);
        changed_ = changed_ || kept != count;
        Give(output_, kept);
        return;
    }
    if (!trim_) {
        const std::uint32_t made = convert_(bytes, count, output_);
        changed_ = changed_ || made != count;
        Give(output_, made);
        return;
    }
    // Converted a chunk at a time, straight into the output where it has nothing to trim, else
    // beside it, to be trimmed into it while it is in the cache. A chunk never ends between the
    // CR and the LF of a pair: the conversion decides each by the other.
    std::uint32_t kept = 0;
    for (std::uint32_t at = 0; at < count;) {
        std::uint32_t n = std::min(count - at, kTrimChunk);
        if (at + n < count && bytes[at + n - 1] == CR && bytes[at + n] == LF) {
            ++n;
        }
        const unsigned char* const chunk = bytes + at;
        if (FindBreakAfterBlank(chunk, n, at > 0 ? chunk[-1] : 0) == n) {
            const std::uint32_t converted = convert_(chunk, n, output_ + kept);
            changed_ = changed_ || converted != n;
            kept += converted;
        } else {
            // A break after a blank: something is trimmed.
            kept = DropBlanksBeforeBreaks(chunk_, convert_(chunk, n, chunk_), output_, kept);
            changed_ = true;
        }
        at += n;
    }
    Give(output_, kept);
}

void TransformStream::Give(const unsigned char* bytes, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    (*sink_)(bytes, count);
    given_ += count;
    last_ = bytes[count - 1];
}

} // namespace eolwise
