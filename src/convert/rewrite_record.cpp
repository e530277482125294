#include "convert/rewrite_record.h"

#include "convert/own_files.h"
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

std::string Number(const char* format, unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::vector<std::string> NoteStrings(const RewriteNote& note) {
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(note.copyId.index));
    char time[24];
    std::snprintf(time, sizeof time, "%08lx%08lx",
                  static_cast<unsigned long>(note.time.dwHighDateTime),
                  static_cast<unsigned long>(note.time.dwLowDateTime));
    std::vector<std::string> strings = {
        kDocument + note.document,
        kCopy + note.copy,
        kMode + Number("%lld", static_cast<long long>(note.mode)),
        kSize + Number("%llu", note.savedSize),
        kCodePage + Number("%llu", framework::FileCodePage()),
        kTime + std::string(time),
        kCopyId + std::string(id),
        kStage + std::string(1, kStages[static_cast<int>(note.stage)]),
    };
    if (!note.folder.empty()) {
        strings.push_back(kFolder + note.folder);
    }
    if (!note.computer.empty()) {
        strings.push_back(kComputer + note.computer);
    }
    return strings;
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

const std::string& ThisComputer() {
    // A computer's name changes only when it starts again: read once, it saves every rewrite a
    // round of registry calls.
    static const std::string computer = [] {
        char name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD size = sizeof name;
        return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
    }();
    return computer;
}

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

DWORD RewriteRecord::Start(const RewriteNote& note, const std::string& folder,
                           PSECURITY_DESCRIPTOR security) noexcept {
    if (!folder.empty()) {
        try {
            OwnNames names(folder, kNoteExtension);
            // Room for the name first: once the file is made, nothing may fail before it is ours.
            path_.reserve(names.Current().size());
            CreateOwnFile(names, security, file_);
            path_ = names.Current();
            written_ = true;
        } catch (const framework::FileException&) {
            // A folder that can't take a new file: the registry takes the note.
        } catch (const std::bad_alloc&) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const DWORD written = written_ ? Write(note, false) : ERROR_CANNOT_MAKE;
        if (written == ERROR_SUCCESS) {
            return ERROR_SUCCESS;
        }
        Remove();
        if (written == ERROR_NOT_ENOUGH_MEMORY) {
            return written;
        }
    }
    try {
        std::vector<std::string> kept;
        if (framework::ReadStrings(place_, kept) != ERROR_FILE_NOT_FOUND) {
            return ERROR_ALREADY_EXISTS;
        }
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return Write(note, false);
}

DWORD RewriteRecord::Write(const RewriteNote& note, bool durably) noexcept {
    try {
        return WriteStrings(NoteStrings(note), durably);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

DWORD RewriteRecord::WriteStrings(const std::vector<std::string>& strings, bool durably) {
    if (path_.empty()) {
        LONG written = framework::WriteStrings(place_, strings);
        written_ = written_ || written == ERROR_SUCCESS;
        if (written == ERROR_SUCCESS && durably) {
            written = framework::FlushValue(place_);
        }
        return static_cast<DWORD>(written);
    }
    try {
        const std::string data = framework::MultiStringData(strings);
        file_.SeekToBegin();
        file_.Write(data.data(), static_cast<std::uint32_t>(data.size()));
        // Its length changes only when the copy is named again; the end moves when it shrinks.
        if (data.size() < length_) {
            file_.SetEndHere();
        }
        length_ = data.size();
        if (durably) {
            file_.Flush();
        }
    } catch (const framework::FileException& e) {
        return e.osError() != ERROR_SUCCESS ? e.osError() : ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

void RewriteRecord::Remove() {
    if (!written_ || kept_) {
        return;
    }
    written_ = false;
    if (path_.empty()) {
        framework::RemoveValue(place_);
        return;
    }
    try {
        file_.Close();
    } catch (const framework::FileException&) {
        // Closed all the same.
    }
    DeleteOwnFile(path_);
    path_.clear();
    length_ = 0;
}

} // namespace eolwise
