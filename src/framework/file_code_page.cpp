/*
 * Converts text between narrow code pages and UTF-16, strictly for file names and loosely for
 * display. WidenExactly and NarrowExactly take the code page from the caller, measure first, then
 * convert, and fail rather than substitute. The AsShown pair accepts substitutes; the narrow one
 * goes through UTF-16 and hands over to the wide one.
 */
#include "framework/file_code_page.h"

namespace framework {

UINT FileCodePage() {
    return AreFileApisANSI() ? GetACP() : GetOEMCP();
}

bool WidenExactly(const std::string& text, UINT codePage, std::wstring& wide) {
    wide.clear();
    // A source length of 0 makes the conversion call fail, so empty text is answered here as a
    // success.
    if (text.empty()) {
        return true;
    }
    const int source = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), source, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), source, &wide[0],
                               length) == length;
}

bool NarrowExactly(const std::wstring& wide, UINT codePage, std::string& text) {
    text.clear();
    if (wide.empty()) {
        return true;
    }
    // UTF-8 holds every character, and takes neither the flag nor the question.
    const bool utf8 = codePage == CP_UTF8;
    // Without the flag, a near letter could replace a missing one and leave inexact unset.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL inexact = FALSE;
    BOOL* const inexactOut = utf8 ? nullptr : &inexact;
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, inexactOut);
    // The size alone proves nothing: a default character put in for a missing one is counted like
    // any other.
    if (size <= 0 || inexact) {
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    return WideCharToMultiByte(codePage, flags, wide.data(), length, &text[0], size, nullptr,
                               inexactOut) == size &&
           !inexact;
}

std::string AsShown(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string shown(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size <= 0 || WideCharToMultiByte(CP_ACP, 0, text.data(), length, &shown[0], size, nullptr,
                                         nullptr) != size) {
        return std::string();
    }
    return shown;
}

std::string AsShown(const std::string& text) {
    const UINT codePage = FileCodePage();
    // When both code pages agree the bytes are already right, and a round trip could only change
    // them.
    if (codePage == GetACP() || text.empty()) {
        return text;
    }
    const int source = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), source, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length <= 0 ||
        MultiByteToWideChar(codePage, 0, text.data(), source, &wide[0], length) != length) {
        return text;
    }
    const std::string shown = AsShown(wide);
    // An unconverted name still tells the reader more than an empty one.
    return shown.empty() ? text : shown;
}

} // namespace framework
