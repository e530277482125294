#pragma once

// UTF-8 text, as files and pipes hold it, and the UTF-16 of the wide API.

#include <string>
#include <string_view>

namespace framework {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace framework
