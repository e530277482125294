#pragma once

// The attributes files read before, kept while they stay as they were (framework/kept_files.h):
// while a file's size, times and index stand, a save does not read it again, and while its
// folder's times stand, does not look again for one that was missing.

#include "git/attribute_text.h"

#include <memory>
#include <string>

namespace eolwise::git {

// Files of this many bytes or more are not read, as Git reads none.
constexpr unsigned long long kLargestAttributesFile = 100ull * 1024 * 1024;

// The text of the attributes file at name (absolute, normal); null when it can't be opened or
// read (missing, denied, locked, a folder) or is too large. A file written in the last two
// seconds before it was read is read again the next time, since its time may not yet show a
// later write of the same size. Throws only std::bad_alloc.
std::shared_ptr<const AttributeText> ReadAttributeFile(const std::wstring& name,
                                                       bool macrosAllowed);

} // namespace eolwise::git
