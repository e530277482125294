#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Source-like text of exactly size bytes: lines of 0 to 80 printable characters, each ended by
// the given line break (the last one cut off where size ends). The same seed gives the same lines
// whatever the line break, so a CR LF text and its LF twin hold the same content.
std::vector<unsigned char> MakeSampleText(std::size_t size, const char* lineBreak,
                                          std::uint32_t seed);

// size bytes repeating pattern.
std::vector<unsigned char> MakeRepeated(std::size_t size, const char* pattern);
