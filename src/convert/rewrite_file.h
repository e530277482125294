#pragma once

#include "convert/line_ending_mode.h"

namespace eolwise {

// Rewrites the file at documentPath with the line endings of mode, through a temporary copy
// that puts the saved content back if anything fails once the file has been touched. Failures
// are shown to the user, never returned or thrown. Binary content and Default are left as saved.
void RewriteFile(const char* documentPath, LineEndingMode mode) noexcept;

} // namespace eolwise
