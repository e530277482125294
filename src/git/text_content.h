#pragma once

// Git's judgement of content under text=auto: text unless it holds a NUL, a CR that no LF
// follows, or more than one non-printable byte in 128 printable ones (backspace, tab, escape and
// form feed count as printable; a ^Z that ends the content does not count). Fed in pieces, so
// that a file is judged as it is read.

#include <cstddef>
#include <cstdint>

namespace eolwise::git {

class TextJudge {
public:
    void Feed(const char* bytes, size_t count);
    bool IsText() const;
    // Whether what was fed already makes the content binary, whatever follows (a NUL, a lone CR).
    bool Settled() const { return nul_ || loneCr_; }

private:
    std::uint64_t printable_ = 0;
    std::uint64_t nonPrintable_ = 0;
    bool nul_ = false;
    bool loneCr_ = false;
    bool crPending_ = false;   // the last byte fed was a CR
    bool endsWithEof_ = false; // the last byte fed was ^Z
};

// Whether the file at name (a name for the wide file API) is text by that rule; false where it
// can't be read. Throws only std::bad_alloc.
bool IsTextFile(const wchar_t* name);

} // namespace eolwise::git
