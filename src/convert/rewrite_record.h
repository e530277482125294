#pragma once

// The note that a rewrite keeps in the registry from just before it deletes the document until
// it ends, whichever way: the document, the temporary copy that holds its saved content, and
// what a file made in its place must get. A note that outlives every running rewrite means the
// process died in the middle of one.

#include "convert/document_identity.h"
#include "convert/line_ending_mode.h"
#include "framework/registry_value.h"

#include <cstdint>
#include <string>

namespace eolwise {

struct RewriteNote {
    DocumentIdentity document; // its path is the document's
    std::string copy;
    LineEndingMode mode = LineEndingMode::Default;
    std::uint64_t savedSize = 0;
    // The copy was still being made: the document was not touched yet.
    bool copying = false;
};

enum class NoteState { Absent, Unreadable, Read };

NoteState ReadNote(const framework::RegistryValue& place, RewriteNote& note);

// Writes the note at place when asked, and removes it when it goes.
class RewriteRecord {
public:
    explicit RewriteRecord(const framework::RegistryValue& place) : place_(place) {}
    ~RewriteRecord();
    RewriteRecord(const RewriteRecord&) = delete;
    RewriteRecord& operator=(const RewriteRecord&) = delete;

    // A Win32 error code.
    LONG Write(const RewriteNote& note);

private:
    framework::RegistryValue place_;
    bool written_ = false;
};

} // namespace eolwise
