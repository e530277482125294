#pragma once

// The note that versions before journals kept while a save ran: the document, the copy that
// held its saved content, and how far the save got. It lay in a small file of the add-in's own
// in the temporary folder, or in the registry; the released version kept it in the registry
// alone. Recovery still reads it at a start.

#include "convert/line_ending_mode.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eolwise {

enum class NoteStage {
    Copying,   // the document was not touched yet
    Rewriting, // the copy is whole and on the disk; the document may be touched
    Done,      // the document is whole on the disk, converted or put back
};

// A file as its volume knows it, whatever its name: its index (0 for none). The note's path
// names the volume.
struct FileId {
    std::uint64_t index = 0;

    static FileId Of(const BY_HANDLE_FILE_INFORMATION& information) {
        return {(static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                information.nFileIndexLow};
    }
    bool empty() const { return index == 0; }
    bool operator==(const FileId& other) const { return index == other.index; }
};

struct RewriteNote {
    std::string document;
    std::string copy;
    // The temporary folder the rewrite used, ending with a backslash; empty when it used none.
    std::string folder;
    std::string computer;
    LineEndingMode mode = LineEndingMode::Default;
    std::uint64_t savedSize = 0;
    NoteStage stage = NoteStage::Copying;
    FileId copyId;      // empty until the copy is made
    FILETIME time = {}; // when the note was first written
    // Written by the released version, which deleted the document and made it again: no stage
    // (only whether it was copying), computer, folder or copy id; the document may be gone, and
    // is then made again with this DACL (as SDDL, empty for none) and these attributes.
    bool released = false;
    std::string dacl;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

enum class NoteState { Absent, Unreadable, Read };

NoteState ReadNote(const framework::RegistryValue& place, RewriteNote& note);
NoteState ReadNoteFile(const std::string& path, RewriteNote& note);

// The extension of a note's file.
constexpr char kNoteExtension[] = ".note";

} // namespace eolwise
