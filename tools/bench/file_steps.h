#pragma once

#include <cstdint>
#include <string>

// The file steps of one save done bare, with nothing between them: the document opened for
// reading and writing, copied in pieces into a new file, the copy flushed, the document emptied,
// the copy read back in pieces and written into the document, the document flushed, the copy
// deleted. The floor that a save's cost is set against; with flush false, the same without the
// two flushes. False if a step failed.
bool BareFileSteps(const std::string& document, const std::string& copy, std::uint32_t pieceSize,
                   bool flush);
