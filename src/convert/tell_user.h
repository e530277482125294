#pragma once

#include "framework/file_exception.h"

#include <initializer_list>

namespace eolwise {

// What a message says when there is not memory enough to make it.
constexpr char kShortOfMemoryText[] = "There is not enough memory to convert a saved file.";

// Shows the text made of pieces in a message box with one OK button, and waits for it to close;
// while this thread holds the rewrite lock, the box waits for its release instead. Short of
// memory for the text, says so in words that need none. Never throws.
void Tell(std::initializer_list<const char*> pieces) noexcept;

// The same for a file error, in the words of its own report.
void TellFileError(const framework::FileException& error) noexcept;

} // namespace eolwise
