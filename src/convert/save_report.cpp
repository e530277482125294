#include "convert/save_report.h"

#include "framework/file_code_page.h"

#include <new>
#include <utility>

namespace eolwise {

void SaveReport::Add(std::string& text) noexcept {
    try {
        messages_.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        if (shortOfMemoryAt_ == kNowhere) {
            shortOfMemoryAt_ = messages_.size();
        }
    }
}

void SaveReport::Tell(std::initializer_list<const char*> pieces) noexcept {
    std::string text;
    try {
        for (const char* piece : pieces) {
            text += piece;
        }
        text = framework::AsShown(text);
    } catch (const std::bad_alloc&) {
        if (shortOfMemoryAt_ == kNowhere) {
            shortOfMemoryAt_ = messages_.size();
        }
        return;
    }
    Add(text);
}

void SaveReport::TellFileError(const framework::FileException& failure) noexcept {
    error = failure.osError();
    std::string text;
    try {
        text = failure.Message();
    } catch (const std::bad_alloc&) {
        if (shortOfMemoryAt_ == kNowhere) {
            shortOfMemoryAt_ = messages_.size();
        }
        return;
    }
    Add(text);
}

} // namespace eolwise
