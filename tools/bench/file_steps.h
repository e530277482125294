#pragma once

#include <cstdint>
#include <string>

// The file steps of one save done bare, with nothing between them: the document copied to a new
// file, the copy read back in pieces, the document deleted and created anew, as many bytes
// written to it in pieces, and the copy deleted. The floor that a save's cost is set against.
// False if a step failed.
bool BareFileSteps(const std::string& document, const std::string& copy, std::uint32_t pieceSize);
