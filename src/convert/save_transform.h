#pragma once

#include "convert/line_ending_mode.h"

#include <cstdint>

namespace eolwise {

// What a save does to a file's last line break. Stored in journals as is.
enum class FinalNewline : std::uint8_t {
    Leave = 0,  // as saved
    Insert = 1, // a file that is not empty and ends without a line break gets one
    Remove = 2, // every line break at the very end goes
};

// The whole of what one save does to the content, as the rules and the dialog decide it. A
// journal records it, so that recovery judges a document against this transform's output.
struct SaveTransform {
    LineEndingMode endings = LineEndingMode::Default;
    bool trimTrailingWhitespace = false;
    FinalNewline finalNewline = FinalNewline::Leave;

    // Whether some content can come out other than it went in.
    bool CanChange() const {
        return endings != LineEndingMode::Default || trimTrailingWhitespace ||
               finalNewline != FinalNewline::Leave;
    }
    bool operator==(const SaveTransform& other) const {
        return endings == other.endings && trimTrailingWhitespace == other.trimTrailingWhitespace &&
               finalNewline == other.finalNewline;
    }
    bool operator!=(const SaveTransform& other) const { return !(*this == other); }
};

} // namespace eolwise
