#include "convert/earlier_note.h"

#include "convert/own_files.h"
#include "framework/file.h"
#include "framework/file_code_page.h"
#include "framework/file_exception.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace eolwise {

namespace {

// Each string is "name=value", so that the note reads plainly in a registry editor or a viewer.
constexpr char kDocument[] = "document=";
constexpr char kCopy[] = "copy=";
constexpr char kFolder[] = "folder=";
constexpr char kComputer[] = "computer=";
constexpr char kMode[] = "mode=";
constexpr char kSize[] = "size=";
constexpr char kCodePage[] = "codepage=";
constexpr char kTime[] = "time=";
constexpr char kCopyId[] = "copyid=";
constexpr char kStage[] = "stage=";
// Only in the released form.
constexpr char kAttributes[] = "attributes=";
constexpr char kSecurity[] = "dacl=";
constexpr char kCopying[] = "copying=";

constexpr char kStages[] = {'c', 'r', 'd'};

// The path written in code page from as the file functions read it here; false when a character
// of it has no exact counterpart here. The paths of a note are in the code page of the process
// that wrote it, which may not be this one's.
bool AsReadHere(UINT from, std::string& path) {
    const UINT to = framework::FileCodePage();
    std::wstring wide;
    return from == to ||
           (framework::WidenExactly(path, from, wide) && framework::NarrowExactly(wide, to, path));
}

template <std::size_t N>
bool Take(const std::string& text, const char (&name)[N], std::string& value) {
    if (text.compare(0, N - 1, name) != 0) {
        return false;
    }
    value = text.substr(N - 1);
    return true;
}

bool ParseNote(const std::vector<std::string>& strings, RewriteNote& note) {
    std::string document, copy, folder, computer, mode, size, codePage, time, copyId, stage,
        attributes, security, copying;
    for (const std::string& text : strings) {
        Take(text, kDocument, document) || Take(text, kCopy, copy) || Take(text, kFolder, folder) ||
            Take(text, kComputer, computer) || Take(text, kMode, mode) || Take(text, kSize, size) ||
            Take(text, kCodePage, codePage) || Take(text, kTime, time) ||
            Take(text, kCopyId, copyId) || Take(text, kStage, stage) ||
            Take(text, kAttributes, attributes) || Take(text, kSecurity, security) ||
            Take(text, kCopying, copying);
    }
    const UINT written =
        codePage.empty() ? framework::FileCodePage() : std::strtoul(codePage.c_str(), nullptr, 10);
    if (document.empty() || copy.empty() || mode.empty() || size.empty() ||
        !AsReadHere(written, document) || !AsReadHere(written, copy) ||
        !AsReadHere(written, folder)) {
        return false;
    }
    note.document = document;
    note.copy = copy;
    note.folder = folder;
    note.computer = computer;
    note.mode = static_cast<LineEndingMode>(std::strtol(mode.c_str(), nullptr, 10));
    note.savedSize = std::strtoull(size.c_str(), nullptr, 10);
    note.released = stage.empty();
    if (note.released) {
        note.stage = copying.empty() ? NoteStage::Rewriting : NoteStage::Copying;
        note.dacl = security;
        note.attributes = std::strtoul(attributes.c_str(), nullptr, 16);
        return true;
    }
    const std::size_t at = std::string(kStages, sizeof kStages).find(stage[0]);
    if (stage.size() != 1 || at == std::string::npos || time.size() != 16 || copyId.size() != 16) {
        return false;
    }
    note.stage = static_cast<NoteStage>(at);
    note.time.dwHighDateTime = std::strtoul(time.substr(0, 8).c_str(), nullptr, 16);
    note.time.dwLowDateTime = std::strtoul(time.substr(8).c_str(), nullptr, 16);
    note.copyId.index = std::strtoull(copyId.c_str(), nullptr, 16);
    return true;
}

} // namespace

NoteState ReadNote(const framework::RegistryValue& place, RewriteNote& note) {
    std::vector<std::string> strings;
    const LONG read = framework::ReadStrings(place, strings);
    if (read == ERROR_FILE_NOT_FOUND) {
        return NoteState::Absent;
    }
    if (read != ERROR_SUCCESS) {
        return NoteState::Unreadable;
    }
    return ParseNote(strings, note) ? NoteState::Read : NoteState::Unreadable;
}

NoteState ReadNoteFile(const std::string& path, RewriteNote& note) {
    // A note is small; anything larger is not one of ours.
    constexpr std::uint32_t kLargest = 16 << 10;
    std::string data(kLargest, '\0');
    try {
        framework::File file;
        file.Open(path.c_str(), framework::File::modeRead);
        data.resize(file.Read(&data[0], kLargest));
    } catch (const framework::FileException&) {
        return NoteState::Absent;
    }
    const std::vector<std::string> strings = framework::MultiStrings(data);
    if (ParseNote(strings, note) && !note.released) {
        return NoteState::Read;
    }
    // Empty, or zeros, or a note's beginning: one whose first write did not reach the disk, from
    // before its document was touched. Anything else is some other program's file.
    return strings.empty() || data.compare(0, sizeof kDocument - 1, kDocument) == 0
               ? NoteState::Unreadable
               : NoteState::Absent;
}

} // namespace eolwise
