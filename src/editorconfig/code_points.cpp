/*
 * Converts between UTF-16, UTF-8 and code points, with code points as the middle form that both
 * string-to-string conversions pass through. Malformed input doesn't make a conversion fail: a
 * lone surrogate in UTF-16 keeps its own value, and a byte outside well-formed UTF-8 is lifted
 * above U+10FFFF, from where AppendUtf8 brings the same byte back. UTF-16 has no form for such a
 * lifted value, so there it turns into U+FFFD.
 */
#include "editorconfig/code_points.h"

namespace eolwise::editorconfig {
namespace {

// One past the last code point, so a stray byte can't be mistaken for a character: 0xFF becomes
// 0x1100FF.
constexpr char32_t kStrayByteBase = 0x110000;

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t SequenceLength(std::string_view text, size_t i, char32_t* value) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *value = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF only continue a sequence, so
    // none of them is taken as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads on; i is below the size here, so the subtraction can't wrap.
    if (text.size() - i < length) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80, which decodes to 0 where three bytes need at least
    // 0x800. Surrogates are refused too, so a lone 0xD800 that AppendUtf8 wrote as ED A0 80 reads
    // back as three stray bytes.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    *value = code;
    return length;
}

void AppendUtf8(char32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code <= 0x10FFFF) {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        // Undoes the lift of a stray byte: 0x1100FF gives 0xFF again.
        out->push_back(static_cast<char>(code - kStrayByteBase));
    }
}

} // namespace

std::u32string CodePointsFromUtf16(std::wstring_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For D83D DE00: 0x3D shifted by 10 is 0xF400, and with 0x200 and 0x10000 added it
            // makes 0x1F600.
            out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

void CodePointsFromUtf8(std::string_view text, std::u32string* out) {
    // No more code points than bytes: written in place, then cut to what they came to.
    out->resize(text.size());
    // Counts code points written, while i counts bytes read; count never passes i, so each write
    // stays inside out.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        char32_t code = 0;
        const size_t length = SequenceLength(text, i, &code);
        if (length == 0) {
            (*out)[count] = kStrayByteBase + static_cast<unsigned char>(text[i]);
            ++i;
        } else {
            (*out)[count] = code;
            i += length;
        }
    }
    out->resize(count);
}

std::u32string CodePointsFromUtf8(std::string_view text) {
    std::u32string out;
    CodePointsFromUtf8(text, &out);
    return out;
}

std::string Utf8FromCodePoints(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t code : text) {
        AppendUtf8(code, &out);
    }
    return out;
}

std::string Utf8FromUtf16(std::wstring_view text) {
    return Utf8FromCodePoints(CodePointsFromUtf16(text));
}

std::wstring Utf16FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const char32_t code : CodePointsFromUtf8(text)) {
        if (code >= 0x10000 && code <= 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<wchar_t>(code));
        } else {
            out.push_back(0xFFFD);
        }
    }
    return out;
}

} // namespace eolwise::editorconfig
