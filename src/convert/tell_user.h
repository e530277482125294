#pragma once

#include <initializer_list>

namespace eolwise {

// Shows the text made of pieces in a message box with one OK button, and waits for it to close.
// Short of memory for the text, says so in words that need none. Never throws.
void Tell(std::initializer_list<const char*> pieces) noexcept;

} // namespace eolwise
