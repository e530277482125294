#pragma once

// The note that a rewrite keeps from before it makes any file until it ends, whichever way: the
// document, the copy that holds its saved content, and how far the rewrite got. It lives in a
// small file of the add-in's own in the temporary folder, where recovery looks for it, or, where
// no file can be made there, in the registry. A note that outlives every running rewrite means
// the process died in the middle of one, or the system stopped.

#include "convert/line_ending_mode.h"
#include "framework/file.h"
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

// This computer's name, as a note records it.
const std::string& ThisComputer();

enum class NoteState { Absent, Unreadable, Read };

NoteState ReadNote(const framework::RegistryValue& place, RewriteNote& note);
NoteState ReadNoteFile(const std::string& path, RewriteNote& note);

// The extension of a note's file.
constexpr char kNoteExtension[] = ".note";

// The note of the running rewrite: written when asked, and removed when it goes unless kept.
class RewriteRecord {
public:
    explicit RewriteRecord(const framework::RegistryValue& place) : place_(place) {}
    ~RewriteRecord() { Remove(); }
    RewriteRecord(const RewriteRecord&) = delete;
    RewriteRecord& operator=(const RewriteRecord&) = delete;

    // Writes the note for the first time: in a file of the add-in's own in folder, made with
    // security, or, where there is no folder or no such file can be made or written there, at
    // the registry place (ERROR_ALREADY_EXISTS when an earlier note is kept there). A Win32
    // error code.
    DWORD Start(const RewriteNote& note, const std::string& folder,
                PSECURITY_DESCRIPTOR security) noexcept;

    // Writes it again; durable on the disk before it returns when asked.
    DWORD Write(const RewriteNote& note, bool durably) noexcept;

    // The note stays when the rewrite ends: only its copy holds the saved content.
    void Keep() { kept_ = true; }

    // Removes the note now, unless it is kept.
    void Remove();

private:
    DWORD WriteStrings(const std::vector<std::string>& strings, bool durably);

    framework::RegistryValue place_;
    framework::File file_;
    std::string path_;       // of the note's file; empty while it is in the registry
    std::size_t length_ = 0; // of what the file holds
    bool written_ = false;
    bool kept_ = false;
};

} // namespace eolwise
