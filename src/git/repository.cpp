#include "git/repository.h"

#include "framework/utf8_text.h"
#include "git/cache_hold.h"
#include "git/file_text.h"
#include "git/path_names.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace eolwise::git {
namespace {

// Git reads no "gitdir:", "commondir" or HEAD file this large.
constexpr std::uint64_t kMostPointerSize = 1024 * 1024;

bool IsFolder(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// HEAD as Git accepts it: "ref:", blanks, then a name under refs/; or an object's full name.
bool IsHeadFile(const std::wstring& name) {
    std::string head;
    if (ReadWholeFile(name, kMostPointerSize, &head) != ReadStatus::Read) {
        return false;
    }
    std::string_view text(head);
    if (text.substr(0, 4) == "ref:") {
        text.remove_prefix(4);
        while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' ||
                                 text[0] == '\r' || text[0] == '\v' || text[0] == '\f')) {
            text.remove_prefix(1);
        }
        return text.substr(0, 5) == "refs/";
    }
    return (text.size() >= 40 && IsHex(text.substr(0, 40)) &&
            (text.size() == 40 || !IsHex(text.substr(40, 1)))) ||
           (text.size() >= 64 && IsHex(text.substr(0, 64)));
}

// The text of a one-line pointer file ("gitdir: ...", "commondir") without its line end.
bool ReadPointer(const std::wstring& name, std::string* text) {
    if (ReadWholeFile(name, kMostPointerSize, text) != ReadStatus::Read) {
        return false;
    }
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
        text->pop_back();
    }
    return true;
}

// The common folder of the Git folder suspect: the one its commondir names, or itself.
std::wstring CommonFolder(const std::wstring& suspect) {
    std::string named;
    if (!ReadPointer(suspect + L"\\commondir", &named) || named.empty()) {
        return suspect;
    }
    return ResolvePath(suspect, framework::WideFromUtf8(named));
}

// A Git folder has a HEAD, and its common folder objects and refs.
bool IsGitFolder(const std::wstring& suspect, std::wstring* common) {
    if (!IsHeadFile(suspect + L"\\HEAD")) {
        return false;
    }
    *common = CommonFolder(suspect);
    return IsFolder(*common + L"\\objects") && IsFolder(*common + L"\\refs");
}

enum class DotGit { None, Found, Refused };

// The ".git" in folder: none, a Git folder, or a "gitdir:" file that names one.
DotGit ReadDotGit(const std::wstring& folder, Repository* repository) {
    const std::wstring dotGit = folder + L"\\.git";
    const DWORD attributes = GetFileAttributesW(dotGit.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return DotGit::None;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!IsGitFolder(dotGit, &repository->commonDir)) {
            return DotGit::None;
        }
        repository->gitDir = dotGit;
        return DotGit::Found;
    }
    constexpr std::string_view kGitDir = "gitdir: ";
    std::string text;
    if (!ReadPointer(dotGit, &text) || text.compare(0, kGitDir.size(), kGitDir) != 0 ||
        text.size() == kGitDir.size()) {
        return DotGit::Refused;
    }
    const std::wstring gitDir =
        ResolvePath(folder, framework::WideFromUtf8(text.substr(kGitDir.size())));
    if (!IsGitFolder(gitDir, &repository->commonDir)) {
        return DotGit::Refused;
    }
    repository->gitDir = gitDir;
    return DotGit::Found;
}

} // namespace

namespace {

// The folders a discovery climbed, and the files of the Git folder it found: while none of their
// stamps moves, the same discovery would find the same. A folder's stamp moves when a name in it
// comes or goes, so a ".git" made in a folder climbed before is seen.
struct Discovery {
    std::vector<std::pair<std::wstring, FileStamp>> folders; // the document's first
    std::vector<Presence> gitFiles;
    bool found = false;
    Repository repository;
};

constexpr size_t kMostCachedDiscoveries = 64;

std::map<std::wstring, Discovery>& Discoveries() {
    static std::map<std::wstring, Discovery> discoveries;
    return discoveries;
}

// A folder's own stamp: a root is named with its separator ("C:" alone is the drive's current
// folder).
FileStamp FolderStamp(const std::wstring& folder) {
    return StampOf(RootLength(folder) == folder.size() ? folder + L'\\' : folder);
}

// What the climb finds in one folder.
enum class Level { Nothing, Found, Stop };

Level Examine(const std::wstring& folder, Repository* repository) {
    switch (ReadDotGit(folder, repository)) {
    case DotGit::Found:
        repository->workTree = folder;
        return Level::Found;
    case DotGit::Refused:
        return Level::Stop;
    case DotGit::None:
        break;
    }
    std::wstring common;
    return IsGitFolder(folder, &common) ? Level::Stop : Level::Nothing;
}

bool Exists(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the cached discovery still holds: every Git name it saw as it was, and each folder it
// climbed unchanged or, where a folder's stamp moved (the document's own moves at each save that
// makes a file beside it), still without a ".git" or a HEAD.
bool StillHolds(Discovery& discovery) {
    for (const Presence& file : discovery.gitFiles) {
        if (!file.Stands()) {
            return false;
        }
    }
    for (size_t k = 0; k < discovery.folders.size(); ++k) {
        auto& folder = discovery.folders[k];
        const FileStamp now = FolderStamp(folder.first);
        if (now == folder.second && !MayChangeUnseen(now)) {
            continue;
        }
        const bool last = k + 1 == discovery.folders.size();
        if (last || Exists(folder.first + L"\\.git") || Exists(folder.first + L"\\HEAD")) {
            return false;
        }
        folder.second = now;
    }
    return true;
}

// Watches a name the climb looked at: through itself where it exists, else through the folder
// above it; a folder climbed is watched already.
void Watch(const std::wstring& name, Discovery* discovery) {
    Presence presence = PresenceOf(name);
    const auto same = [&presence](const auto& other) { return other.first == presence.watched; };
    const auto seen = [&presence](const Presence& other) {
        return other.watched == presence.watched;
    };
    if (std::none_of(discovery->folders.begin(), discovery->folders.end(), same) &&
        std::none_of(discovery->gitFiles.begin(), discovery->gitFiles.end(), seen)) {
        discovery->gitFiles.push_back(std::move(presence));
    }
}

Discovery Discover(const std::wstring& documentFolder, size_t root) {
    Discovery discovery;
    std::wstring folder = documentFolder;
    for (;;) {
        discovery.folders.emplace_back(folder, FolderStamp(folder));
        const Level level = Examine(folder, &discovery.repository);
        // What Examine read: a ".git" (and in it, HEAD and commondir) and the folder's own HEAD
        // and commondir; an edit of any, in place, moves no folder's stamp.
        for (const wchar_t* name :
             {L"\\.git", L"\\.git\\HEAD", L"\\.git\\commondir", L"\\HEAD", L"\\commondir"}) {
            Watch(folder + name, &discovery);
        }
        if (level == Level::Found) {
            discovery.found = true;
            const Repository& found = discovery.repository;
            for (const std::wstring& name : {found.gitDir, found.gitDir + L"\\HEAD",
                                             found.gitDir + L"\\commondir", found.commonDir}) {
                Watch(name, &discovery);
            }
            return discovery;
        }
        const size_t separator = folder.rfind(L'\\');
        if (level == Level::Stop || separator == std::wstring::npos || separator < root) {
            discovery.repository = Repository();
            return discovery;
        }
        folder.resize(separator);
    }
}

} // namespace

bool FindRepository(const std::wstring& path, Repository* repository) {
    const std::wstring document = NormalPath(path);
    const size_t root = RootLength(document);
    const size_t separator = document.rfind(L'\\');
    if (root == 0 || separator == std::wstring::npos || separator < root) {
        return false;
    }
    const std::wstring folder = document.substr(0, separator);
    const CacheHold hold;
    auto& discoveries = Discoveries();
    auto cached = discoveries.find(folder);
    if (cached == discoveries.end() || !StillHolds(cached->second)) {
        if (cached == discoveries.end() && discoveries.size() >= kMostCachedDiscoveries) {
            discoveries.clear();
        }
        cached = discoveries.insert_or_assign(folder, Discover(folder, root)).first;
    }
    if (!cached->second.found) {
        return false;
    }
    *repository = cached->second.repository;
    return true;
}

} // namespace eolwise::git
