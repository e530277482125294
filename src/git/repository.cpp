#include "git/repository.h"

#include "git/file_text.h"
#include "git/path_names.h"

#include <string_view>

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
    return ResolvePath(suspect, WideFromUtf8(named));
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
    const std::wstring gitDir = ResolvePath(folder, WideFromUtf8(text.substr(kGitDir.size())));
    if (!IsGitFolder(gitDir, &repository->commonDir)) {
        return DotGit::Refused;
    }
    repository->gitDir = gitDir;
    return DotGit::Found;
}

} // namespace

bool FindRepository(const std::wstring& path, Repository* repository) {
    const std::wstring document = NormalPath(path);
    const size_t root = RootLength(document);
    if (root == 0) {
        return false;
    }
    std::wstring folder = document;
    for (;;) {
        const size_t separator = folder.rfind(L'\\');
        if (separator == std::wstring::npos || separator < root) {
            return false;
        }
        folder.resize(separator);
        switch (ReadDotGit(folder, repository)) {
        case DotGit::Found:
            repository->workTree = folder;
            return true;
        case DotGit::Refused:
            return false;
        case DotGit::None:
            break;
        }
        std::wstring common;
        if (IsGitFolder(folder, &common)) {
            return false;
        }
    }
}

} // namespace eolwise::git
