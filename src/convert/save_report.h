#pragma once

// What a save, or a recovery, did: its outcome, where the saved content is when only a file of
// the add-in's holds it, the system's error of a failure, and what the user is to be told, in
// order. Convert shows nothing: the host shows the messages once the document and the lock are
// let go, so that no host waits on a person inside a lock.

#include "framework/file_exception.h"

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace eolwise {

// What a message says when there is not memory enough to make it.
constexpr char kShortOfMemoryText[] = "There is not enough memory to convert a saved file.";

enum class SaveOutcome {
    LeftAsSaved, // nothing written: nothing to do, or a failure before the document was touched
    Converted,   // the document holds the transform's output
    Restored,    // a failure after it was touched, and the saved content is back in it
    Lost,        // the saved content is only in the file that keeper names
};

class SaveReport {
public:
    SaveOutcome outcome = SaveOutcome::LeftAsSaved;
    // The file that holds a document's saved content, where a message says so.
    std::string keeper;
    // The system's error of the failure told last; ERROR_SUCCESS for none.
    DWORD error = ERROR_SUCCESS;

    // Adds the text made of pieces, as a message box is to show it. Short of memory for the
    // text, says so in words that need none, once. Never throws.
    void Tell(std::initializer_list<const char*> pieces) noexcept;

    // The same for a file error, in the words of its own report.
    void TellFileError(const framework::FileException& failure) noexcept;

    // Each message in order, kShortOfMemoryText at its place where memory ran out.
    template <typename Show> void ForEachMessage(Show show) const {
        for (std::size_t at = 0; at <= messages_.size(); ++at) {
            if (at == shortOfMemoryAt_) {
                show(kShortOfMemoryText);
            }
            if (at < messages_.size()) {
                show(messages_[at].c_str());
            }
        }
    }

private:
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

    // Adds the text that spell makes. Never throws.
    template <typename Spell> void Add(Spell spell) noexcept;

    std::vector<std::string> messages_;
    // Where among them the lack of memory is told, if anywhere.
    std::size_t shortOfMemoryAt_ = kNowhere;
};

} // namespace eolwise
