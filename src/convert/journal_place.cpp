#include "convert/journal_place.h"

#include "convert/own_files.h"
#include "framework/file_code_page.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

namespace eolwise {

namespace {

constexpr char kSought[] = "EarlierNotesSought";
// A journal's name takes up to 16 characters.
constexpr std::size_t kNameRoom = 16;

// A pointer's value name, spelled without an allocation: a pointer goes even with no memory to
// spare.
struct PointerName {
    explicit PointerName(const std::string& journal) {
        std::snprintf(text, sizeof text, "%s%s", kPointerPrefix, journal.c_str());
    }
    char text[2 * MAX_PATH];
};

// Makes the folder open to the user and SYSTEM alone, what it holds inheriting that; one that
// is there is taken as it is. False when there is none.
bool MakeFolder(const std::string& folder) {
    PrivateSecurity security;
    if (!security.Make(true).ok()) {
        return false;
    }
    SECURITY_ATTRIBUTES made = {sizeof(made), security.get(), FALSE};
    if (!CreateDirectoryA(folder.c_str(), &made) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string OwnFolder() {
    wchar_t data[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, data))) {
        return std::string();
    }
    std::string folder;
    if (!framework::NarrowExactly(data, framework::FileCodePage(), folder)) {
        return std::string();
    }
    folder += "\\Eolwise\\";
    return folder.size() + kNameRoom <= MAX_PATH && MakeFolder(folder) ? folder : std::string();
}

// The last folder made, for any thread of the process.
class MadeFolder {
public:
    MadeFolder() { InitializeCriticalSection(&section_); }
    ~MadeFolder() { DeleteCriticalSection(&section_); }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;
    bool Is(const std::string& folder) {
        EnterCriticalSection(&section_);
        const bool is = folder == folder_;
        LeaveCriticalSection(&section_);
        return is;
    }
    void Keep(const std::string& folder) {
        // Spelled before the section is entered: only the swap is done inside it.
        std::string kept = folder;
        EnterCriticalSection(&section_);
        folder_.swap(kept);
        LeaveCriticalSection(&section_);
    }

private:
    CRITICAL_SECTION section_;
    std::string folder_;
};

} // namespace

std::string JournalFolder(const JournalPlace& place) {
    if (place.folder.empty()) {
        static const std::string own = OwnFolder();
        return own;
    }
    // Made once, and kept: a save asks the system nothing more for it.
    static MadeFolder made;
    if (made.Is(place.folder)) {
        return place.folder;
    }
    if (place.folder.size() + kNameRoom > MAX_PATH || !MakeFolder(place.folder)) {
        return std::string();
    }
    made.Keep(place.folder);
    return place.folder;
}

std::string BesideJournal(const std::string& documentPath) {
    if (documentPath.size() + sizeof(".tmp") > MAX_PATH) {
        return std::string();
    }
    return documentPath + ".tmp";
}

StepResult WritePointer(const JournalPlace& place, const std::string& journal, FILETIME time) {
    char text[24];
    std::snprintf(text, sizeof text, "%08lx%08lx", static_cast<unsigned long>(time.dwHighDateTime),
                  static_cast<unsigned long>(time.dwLowDateTime));
    const PointerName name(journal);
    const framework::RegistryValue value = {place.root, place.key, name.text};
    const LONG written = framework::WriteStrings(value, {text});
    const LONG durable = written != ERROR_SUCCESS ? written : framework::FlushValue(value);
    return durable == ERROR_SUCCESS ? StepResult::Done()
                                    : StepResult::Failed(static_cast<DWORD>(durable));
}

void RemovePointer(const JournalPlace& place, const std::string& journal) {
    const PointerName name(journal);
    framework::RemoveValue({place.root, place.key, name.text});
}

std::vector<JournalPointer> ReadPointers(const JournalPlace& place) {
    std::vector<std::string> names;
    std::vector<JournalPointer> pointers;
    framework::ReadValueNames(place.root, place.key, names);
    const std::size_t prefix = sizeof kPointerPrefix - 1;
    for (const std::string& name : names) {
        if (name.compare(0, prefix, kPointerPrefix) != 0) {
            continue;
        }
        std::vector<std::string> strings;
        JournalPointer pointer = {name.substr(prefix), {}};
        if (framework::ReadStrings({place.root, place.key, name.c_str()}, strings) ==
                ERROR_SUCCESS &&
            strings.size() == 1 && strings[0].size() == 16) {
            pointer.time.dwHighDateTime =
                std::strtoul(strings[0].substr(0, 8).c_str(), nullptr, 16);
            pointer.time.dwLowDateTime = std::strtoul(strings[0].substr(8).c_str(), nullptr, 16);
        }
        pointers.push_back(pointer);
    }
    return pointers;
}

bool EarlierNotesSought(const JournalPlace& place, const std::string& folder) {
    std::vector<std::string> sought;
    framework::ReadStrings({place.root, place.key, kSought}, sought);
    for (const std::string& each : sought) {
        if (_stricmp(each.c_str(), folder.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

void MarkEarlierNotesSought(const JournalPlace& place, const std::string& folder) {
    std::vector<std::string> sought;
    framework::ReadStrings({place.root, place.key, kSought}, sought);
    // The last few folders: a temporary folder that comes back is not looked through again.
    constexpr std::size_t kKept = 8;
    if (sought.size() >= kKept) {
        sought.erase(sought.begin(), sought.end() - (kKept - 1));
    }
    sought.push_back(folder);
    framework::WriteStrings({place.root, place.key, kSought}, sought);
}

} // namespace eolwise
