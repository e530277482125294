#pragma once

// The reader of one Git config file: sections ([core], [includeIf "gitdir:~/x/"], the old
// [section.sub]), keys, and values with Git's quoting, escapes, comments and continued lines.
// Section and key names are case-insensitive and given lowercased; a subsection in quotes keeps
// its case. Knows nothing of what the keys mean.

#include "git/config_value.h"

#include <functional>
#include <string>
#include <string_view>

namespace eolwise::git {

struct ConfigEntry {
    std::string key; // "section.name" or "section.subsection.name"
    ConfigValue value;
};

// Calls found for each key of text (the bytes of the file named file), in order, up to the first
// line Git refuses; returns that line (1-based), or 0 when Git reads the whole text. A UTF-8 BOM
// at the start and CR LF line ends are read as Git reads them. Throws only std::bad_alloc.
int ReadConfigText(std::string_view text, const std::wstring& file,
                   const std::function<void(const ConfigEntry&)>& found);

} // namespace eolwise::git
