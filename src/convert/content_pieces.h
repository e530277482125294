#pragma once

#include "convert/save_transform.h"
#include "convert/transform_stream.h"
#include "framework/file.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace eolwise {

// The saved content as a save passes it through memory: a piece at a time, read into one buffer
// that the save keeps for its whole life, and converted into an output area of twice a piece.
// Every use of a save's transform goes through Convert: the copy pass that finds whether it
// changes anything, the write over the document, and recovery's look at a document.
class ContentPieces {
public:
    ContentPieces() = default;
    ContentPieces(const ContentPieces&) = delete;
    ContentPieces& operator=(const ContentPieces&) = delete;

    // Takes the memory for pieces of pieceSize bytes (1 to 2^30), or fewer when the content is
    // smaller; false when there is none.
    bool Allocate(std::uint32_t pieceSize, std::uint64_t contentSize);

    // One piece as read, and its conversion. Where the transform trims or sees to the final line
    // break, what it gives for a piece may come before that piece, in parts of its own that have
    // no input; the piece itself then comes with no output.
    struct Piece {
        const unsigned char* input;
        std::uint32_t inputCount;
        const unsigned char* output;
        std::uint32_t outputCount;
        bool last;
        // Whether the output so far, this piece's included, differs from the input so far.
        bool differs;
    };
    // Takes each piece; false stops the pass.
    using Sink = std::function<bool(const Piece& piece)>;

    struct Passed {
        std::uint64_t read = 0;
        std::uint64_t written = 0; // of the output handed out
        bool differs = false;
        bool stopped = false;
        // Every piece was converted: written is the output's length. Where not, the output is
        // no longer than the input.
        bool whole = true;
    };

    // What a pass needs of the output: all of it, or only whether it differs from the input and,
    // where it comes out longer, its length (then, once it differs and can no longer come out
    // longer, the pieces after come with no output, and cost no conversion).
    enum class Output { Whole, UntilItDiffers };

    // Reads size bytes of from, from where it stands, and hands each piece and its conversion
    // by transform to sink: the bytes handed out are those of one transform of the whole
    // content. A file that ends sooner raises its EndOfFile; no memory for the stream that trims,
    // std::bad_alloc.
    Passed Convert(framework::File& from, std::uint64_t size, const SaveTransform& transform,
                   const Sink& sink, Output wanted = Output::Whole);

    std::uint32_t pieceSize() const { return pieceSize_; }

private:
    Passed ConvertInStream(framework::File& from, std::uint64_t size,
                           const SaveTransform& transform, const Sink& sink, Output wanted);

    std::unique_ptr<unsigned char[]> memory_;
    unsigned char* piece_ = nullptr;
    std::uint32_t pieceSize_ = 0;
    // Made at the first pass that needs it, with pieces of the same size.
    TransformStream stream_;
    bool streamAllocated_ = false;
};

} // namespace eolwise
