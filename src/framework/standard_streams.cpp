#include "framework/standard_streams.h"

#include "framework/utf8_text.h"

#include <algorithm>

namespace framework {

void StandardStream::Flush() {
    if (text_.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        text_.clear();
        return;
    }
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle_, &mode)) {
        // Older consoles refuse a write of much more than 64 KiB: pieces of 8 K characters,
        // never parting a surrogate pair.
        const std::wstring wide = WideFromUtf8(text_);
        constexpr size_t kPiece = 8192;
        for (size_t done = 0; done < wide.size();) {
            size_t piece = std::min(kPiece, wide.size() - done);
            if (piece == kPiece && wide[done + piece - 1] >= 0xD800 &&
                wide[done + piece - 1] <= 0xDBFF) {
                --piece;
            }
            if (!WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(piece), &written,
                               nullptr)) {
                break;
            }
            done += piece;
        }
    } else {
        for (size_t done = 0; done < text_.size(); done += written) {
            if (!WriteFile(handle_, text_.data() + done, static_cast<DWORD>(text_.size() - done),
                           &written, nullptr) ||
                written == 0) {
                break;
            }
        }
    }
    text_.clear();
}

std::string ReadStandardInput() {
    std::string bytes;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char chunk[4096];
    DWORD read = 0;
    while (input != nullptr && input != INVALID_HANDLE_VALUE &&
           ReadFile(input, chunk, sizeof chunk, &read, nullptr) && read != 0) {
        bytes.append(chunk, read);
    }
    return bytes;
}

} // namespace framework
