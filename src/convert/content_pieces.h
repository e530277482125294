#pragma once

#include "convert/line_ending_mode.h"
#include "framework/file.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace eolwise {

// The saved content as one rewrite passes it through memory: a piece at a time, read from the
// temporary copy into one buffer that the rewrite keeps for its whole life, and converted into an
// output area of twice a piece. The memory is the same whatever the file's size.
class ContentPieces {
public:
    ContentPieces() = default;
    ContentPieces(const ContentPieces&) = delete;
    ContentPieces& operator=(const ContentPieces&) = delete;

    // Takes the memory for pieces of pieceSize bytes (1 to 2^30); false when there is none.
    bool Allocate(std::uint32_t pieceSize);

    // Reads from where it stands to its end and writes each piece to to, as read; stops, true, at
    // the first piece that holds a NUL byte (content with one is binary), before writing it.
    // copied counts the bytes written.
    bool CopyUnlessNul(framework::File& from, framework::File& to, std::uint64_t& copied);

    // Reads from to its end and writes each piece's conversion to to: the bytes written are those
    // of one transform of the whole content. A mode with no transform writes the content as read.
    // Returns the count of bytes read.
    std::uint64_t Convert(framework::File& from, LineEndingMode mode, framework::File& to);

    // Empties to, writes into it the conversion of from's content from its start, and makes it
    // durable: a stop part way leaves the conversion's beginning, then zeros or nothing. Returns
    // the count of bytes read.
    std::uint64_t Replace(framework::File& from, LineEndingMode mode, framework::File& to);

    // The same as Convert, handing each piece's conversion to sink instead of writing it.
    using Sink = std::function<void(const unsigned char* bytes, std::uint32_t count)>;
    std::uint64_t Convert(framework::File& from, LineEndingMode mode, const Sink& sink);

private:
    std::unique_ptr<unsigned char[]> memory_;
    unsigned char* piece_ = nullptr;
    std::uint32_t pieceSize_ = 0;
};

} // namespace eolwise
