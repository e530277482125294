#pragma once

#include <cstdint>
#include <string>

// The file steps of one save done bare, with nothing between them: the document opened for
// reading and writing, copied in pieces into a new file, the copy flushed, the copy read back in
// pieces and written over the document from its start, its length set, the document flushed, the
// copy deleted; with cutFirst, the document emptied before it is written, as saves once did. The
// floor that a save's cost is set against; with flush false, the same without the two flushes.
// The pieces are at most pieceSize, and no larger than the document. False if a step failed.
bool BareFileSteps(const std::string& document, const std::string& copy, std::uint32_t pieceSize,
                   bool flush, bool cutFirst);
