#include "framework/path_form.h"

#include <algorithm>

namespace framework {

size_t ShareLength(std::wstring_view text) {
    const auto separator = std::find_if(text.begin(), text.end(), IsSeparator);
    if (separator == text.begin() || separator == text.end()) {
        return 0;
    }
    const auto shareEnd = std::find_if(separator + 1, text.end(), IsSeparator);
    return shareEnd == separator + 1 ? 0 : static_cast<size_t>(shareEnd - text.begin());
}

bool StartsWithShareMark(std::wstring_view text) {
    constexpr std::wstring_view kMark = L"unc";
    return text.size() > kMark.size() && IsSeparator(text[kMark.size()]) &&
           std::equal(kMark.begin(), kMark.end(), text.begin(),
                      [](wchar_t a, wchar_t b) { return a == (b | 0x20); });
}

std::wstring VerbatimName(std::wstring_view path) {
    constexpr std::wstring_view kVerbatim = L"\\\\?\\";
    if (path.substr(0, kVerbatim.size()) == kVerbatim) {
        return std::wstring(path);
    }
    std::wstring name(kVerbatim);
    if (path.substr(0, 2) == L"\\\\") {
        name += L"UNC";
        path.remove_prefix(1);
    }
    name += path;
    return name;
}

} // namespace framework
