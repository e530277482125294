#include "convert/rewrite_record.h"

#include "framework/file_code_page.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace eolwise {

namespace {

// Each string is "name=value", so that the note reads plainly in a registry editor.
constexpr char kDocument[] = "document=";
constexpr char kCopy[] = "copy=";
constexpr char kMode[] = "mode=";
constexpr char kSize[] = "size=";
constexpr char kAttributes[] = "attributes=";
constexpr char kSecurity[] = "dacl=";
constexpr char kCodePage[] = "codepage=";
constexpr char kCopying[] = "copying=";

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
    std::string document, copy, mode, size, attributes, security, codePage, copying;
    for (const std::string& text : strings) {
        Take(text, kDocument, document) || Take(text, kCopy, copy) || Take(text, kMode, mode) ||
            Take(text, kSize, size) || Take(text, kAttributes, attributes) ||
            Take(text, kSecurity, security) || Take(text, kCodePage, codePage) ||
            Take(text, kCopying, copying);
    }
    const UINT written =
        codePage.empty() ? framework::FileCodePage() : std::strtoul(codePage.c_str(), nullptr, 10);
    if (document.empty() || copy.empty() || mode.empty() || size.empty() ||
        !note.document.SetSecurityText(security) || !AsReadHere(written, document) ||
        !AsReadHere(written, copy)) {
        return NoteState::Unreadable;
    }
    note.document.SetPath(document);
    note.document.SetAttributes(std::strtoul(attributes.c_str(), nullptr, 16));
    note.copy = copy;
    note.mode = static_cast<LineEndingMode>(std::strtol(mode.c_str(), nullptr, 10));
    note.savedSize = std::strtoull(size.c_str(), nullptr, 10);
    note.copying = !copying.empty();
    return NoteState::Read;
}

RewriteRecord::~RewriteRecord() {
    if (written_) {
        framework::RemoveValue(place_);
    }
}

LONG RewriteRecord::Write(const RewriteNote& note) {
    const std::string security = note.document.SecurityText();
    if (note.document.security() != nullptr && security.empty()) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    char number[24];
    std::vector<std::string> strings;
    strings.push_back(kDocument + note.document.path());
    strings.push_back(kCopy + note.copy);
    std::snprintf(number, sizeof number, "%d", static_cast<int>(note.mode));
    strings.push_back(kMode + std::string(number));
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(note.savedSize));
    strings.push_back(kSize + std::string(number));
    std::snprintf(number, sizeof number, "%lx",
                  static_cast<unsigned long>(note.document.attributes()));
    strings.push_back(kAttributes + std::string(number));
    if (!security.empty()) {
        strings.push_back(kSecurity + security);
    }
    std::snprintf(number, sizeof number, "%u", framework::FileCodePage());
    strings.push_back(kCodePage + std::string(number));
    if (note.copying) {
        strings.push_back(kCopying + std::string("1"));
    }
    const LONG written = framework::WriteStrings(place_, strings);
    written_ = written == ERROR_SUCCESS;
    return written;
}

} // namespace eolwise
