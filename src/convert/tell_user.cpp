/*
 * Builds a message's text and offers it to the rewrite lock first; a box opens here only when the
 * lock doesn't keep it, and a failed allocation on the way switches to a fixed text.
 */
#include "convert/tell_user.h"

#include "convert/rewrite_lock.h"
#include "framework/file_code_page.h"
#include "framework/message_box.h"

#include <new>
#include <string>

namespace eolwise {

namespace {

void Show(std::string& text) {
    if (!RewriteLock::KeepMessage(text)) {
        framework::ShowMessageBox(text.c_str(), MB_OK);
    }
}

void ShowShortOfMemory() noexcept {
    if (!RewriteLock::KeepShortOfMemory()) {
        framework::ShowMessageBox(kShortOfMemoryText, MB_OK);
    }
}

} // namespace

void Tell(std::initializer_list<const char*> pieces) noexcept {
    try {
        std::string text;
        for (const char* piece : pieces) {
            text += piece;
        }
        text = framework::AsShown(text);
        Show(text);
    } catch (const std::bad_alloc&) {
        // The fixed text is a constant, so this path builds no string of its own just after an
        // allocation failed.
        ShowShortOfMemory();
    }
}

void TellFileError(const framework::FileException& error) noexcept {
    try {
        std::string text = error.Message();
        Show(text);
    } catch (const std::bad_alloc&) {
        ShowShortOfMemory();
    }
}

} // namespace eolwise
