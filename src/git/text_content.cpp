#include "git/text_content.h"

#include "framework/owners.h"

#include <windows.h>

#include <vector>

namespace eolwise::git {

void TextJudge::Feed(const char* bytes, size_t count) {
    for (size_t at = 0; at < count; ++at) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        endsWithEof_ = c == '\032';
        if (crPending_) {
            crPending_ = false;
            if (c == '\n') {
                continue;
            }
            loneCr_ = true;
        }
        if (c == '\r') {
            crPending_ = true;
        } else if (c == '\n') {
        } else if (c == 127) {
            ++nonPrintable_;
        } else if (c < 32) {
            if (c == '\b' || c == '\t' || c == '\033' || c == '\014') {
                ++printable_;
            } else {
                nul_ = nul_ || c == 0;
                ++nonPrintable_;
            }
        } else {
            ++printable_;
        }
    }
}

bool TextJudge::IsText() const {
    const std::uint64_t nonPrintable = nonPrintable_ - (endsWithEof_ ? 1 : 0);
    return !nul_ && !loneCr_ && !crPending_ && (printable_ >> 7) >= nonPrintable;
}

bool IsTextFile(const wchar_t* name) {
    const framework::UniqueFileHandle file(
        CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        return false;
    }
    TextJudge judge;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                      nullptr)) {
            return false;
        }
        judge.Feed(buffer.data(), read);
        if (judge.Settled()) {
            return false;
        }
        // A file reads short only at its end: no read more to learn that.
        if (read < buffer.size()) {
            return judge.IsText();
        }
    }
}

} // namespace eolwise::git
