#pragma once

// A save's whole transform (SaveTransform) applied in one pass to content that arrives as
// consecutive pieces, in memory fixed by the piece size.
//
// What comes out, line by line of the saved content, each line being what lies before a line
// break (CR LF, LF, or a CR alone) and that break, the last one perhaps without:
//  - trimming drops the spaces and tabs at the end of each line, the last one included. The
//    breaks are those of the saved content: trimming "a CR blank LF" leaves a CR alone and an LF,
//    two breaks, never one CR LF;
//  - Unix endings turn each CR LF into LF, Windows endings each LF alone into CR LF; a CR alone
//    stays as it is in both;
//  - the final line break is judged last, on what the two above made: Insert adds one where that
//    is not empty and does not end with a break (so a file of blanks alone, trimmed, stays
//    empty), of the kind the endings give (Unix LF, Windows CR LF, Default the kind of the saved
//    content's first break, or CR LF where it has none); Remove drops every break at the very
//    end, and with trimming the blanks before them went first, so "a  LF LF" ends as "a".
// Content with a NUL is never given to it: that is binary, and left as saved.
//
// A run of blanks or line breaks at a piece's end may go or stay depending on what follows it,
// however long it is. The stream holds it by its offsets only, and when it must stay, reads it
// again from the source, a chunk at a time. Everything else goes to the sink as each piece is
// taken.

#include "convert/save_transform.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace eolwise {

// Where the stream reads again content that it was handed before.
class EarlierContent {
public:
    // Puts into buffer the count bytes (one or more) that the stream was handed from offset on,
    // counted from the first byte of the content.
    virtual void Reread(std::uint64_t offset, unsigned char* buffer, std::uint32_t count) = 0;

protected:
    ~EarlierContent() = default;
};

class TransformStream {
public:
    using Sink = std::function<void(const unsigned char* bytes, std::uint32_t count)>;

    TransformStream() = default;
    TransformStream(const TransformStream&) = delete;
    TransformStream& operator=(const TransformStream&) = delete;

    // Takes the memory for pieces of up to pieceSize bytes (1 to 2^30); false when there is none.
    // Nothing else allocates.
    bool Allocate(std::uint32_t pieceSize);

    // Begins a content: what transform makes of it goes to sink, and the bytes it holds back are
    // read again from source. Both must last until Finish.
    void Start(const SaveTransform& transform, EarlierContent& source, const Sink& sink);

    // Where the next piece goes: PieceSize bytes.
    unsigned char* Piece() const { return piece_; }
    std::uint32_t PieceSize() const { return pieceSize_; }

    // The next count bytes of the content, put at Piece(). Zero is allowed, and does nothing.
    void Take(std::uint32_t count);

    // The content is over: gives what was held back, then the final line break, if any.
    void Finish();

    // Whether what was given differs from what was taken (known in full after Finish).
    bool Changed() const { return changed_; }
    std::uint64_t Taken() const { return taken_; }
    std::uint64_t Given() const { return given_; }
    // Of the bytes taken, those that are neither given nor dropped yet: the run held back, and a
    // CR that waits for the byte after it.
    std::uint64_t Pending() const { return taken_ - heldStart_ + (frontCr_ ? 1 : 0); }

private:
    using Transform = std::uint32_t (*)(const unsigned char* input, std::uint32_t n,
                                        unsigned char* output);
    enum class FirstBreak : std::uint8_t { Unknown, CrAtPieceEnd, Cr, Lf, CrLf };

    // Whether a byte may go or stay depending on what follows it.
    bool Holds(unsigned char c) const;
    void NoteFirstBreak(const unsigned char* piece, std::uint32_t count);
    void GiveHeld(std::uint64_t end, bool keepLastBlanks);
    void GiveLineBreaks(std::uint64_t from, std::uint64_t to, bool& cr);
    void GiveAgain(std::uint64_t from, std::uint64_t to);
    void GiveBody(const unsigned char* bytes, std::uint32_t count);
    void Give(const unsigned char* bytes, std::uint32_t count);

    std::unique_ptr<unsigned char[]> memory_;
    unsigned char* piece_ = nullptr;
    unsigned char* output_ = nullptr;
    unsigned char* chunk_ = nullptr;
    unsigned char* reread_ = nullptr;
    unsigned char* rereadOutput_ = nullptr;
    std::uint32_t pieceSize_ = 0;
    std::uint32_t rereadSize_ = 0;

    EarlierContent* source_ = nullptr;
    const Sink* sink_ = nullptr;
    SaveTransform transform_;
    Transform convert_ = nullptr;
    bool trim_ = false;
    bool remove_ = false;

    std::uint64_t taken_ = 0;
    std::uint64_t given_ = 0;
    bool changed_ = false;
    unsigned char last_ = 0;
    // A CR that ended what came before and is not given yet: it pairs with an LF that follows.
    bool frontCr_ = false;
    // The run held back is [heldStart_, taken_); its breaks all lie before heldBreaksEnd_, and
    // blanks alone after it.
    std::uint64_t heldStart_ = 0;
    std::uint64_t heldBreaksEnd_ = 0;
    FirstBreak firstBreak_ = FirstBreak::Unknown;
};

} // namespace eolwise
