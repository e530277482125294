#include "convert/save_report.h"

#include "framework/file_code_page.h"

#include <new>

namespace eolwise {

// The one place a report meets a lack of memory: a text that can't be made or kept is told as
// kShortOfMemoryText, at its place, once.
template <typename Spell> void SaveReport::Add(Spell spell) noexcept {
    try {
        messages_.push_back(spell());
    } catch (const std::bad_alloc&) {
        if (shortOfMemoryAt_ == kNowhere) {
            shortOfMemoryAt_ = messages_.size();
        }
    }
}

void SaveReport::Tell(std::initializer_list<const char*> pieces) noexcept {
    Add([&] {
        std::string text;
        for (const char* piece : pieces) {
            text += piece;
        }
        return framework::AsShown(text);
    });
}

void SaveReport::TellFileError(const framework::FileException& failure) noexcept {
    error = failure.osError();
    Add([&] { return failure.Message(); });
}

} // namespace eolwise
