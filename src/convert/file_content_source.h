#pragma once

#include "convert/transform_stream.h"
#include "framework/file.h"

#include <cstdint>

namespace eolwise {

// A transform stream's content as a file holds it, from start on: bytes held back are read
// again there, and the file then stands where it stood, so the pieces go on being read in turn.
class FileContentSource final : public EarlierContent {
public:
    FileContentSource(framework::File& file, std::uint64_t start) : file_(file), start_(start) {}

    void Reread(std::uint64_t offset, unsigned char* buffer, std::uint32_t count) override {
        file_.ReadAt(start_ + offset, buffer, count);
    }

private:
    framework::File& file_;
    std::uint64_t start_;
};

} // namespace eolwise
