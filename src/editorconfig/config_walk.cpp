/*
 * Climbs from the folder of an absolute path to its root and reads the config file of each folder
 * on the way. AbsoluteRootLength fixes where the climb must end, and NameToOpen turns each folder
 * into a verbatim name for reading, while the results keep the spelling of the path. Files are
 * gathered nearest first, so that a root file can cut the climb short, and reversed at the end.
 */
#include "editorconfig/config_walk.h"

#include "editorconfig/code_points.h"
#include "editorconfig/config_cache.h"

#include <windows.h>

#include <algorithm>

namespace eolwise::editorconfig {
namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The prefix that hands a name to the file system as it is, past the Win32 rules that drop
// trailing spaces and dots and resolve "..".
constexpr std::wstring_view kVerbatim = L"\\\\?\\";
constexpr std::wstring_view kVerbatimShare = L"UNC\\";

bool StartsWithShareMark(std::wstring_view text) {
    return text.size() >= kVerbatimShare.size() && (text[0] == L'U' || text[0] == L'u') &&
           (text[1] == L'N' || text[1] == L'n') && (text[2] == L'C' || text[2] == L'c') &&
           text[3] == L'\\';
}

// The length of "server\share" at the start of text, or 0 when either name is missing.
size_t ShareLength(std::wstring_view text) {
    const auto separator = std::find_if(text.begin(), text.end(), IsSeparator);
    if (separator == text.begin() || separator == text.end()) {
        return 0;
    }
    const auto shareEnd = std::find_if(separator + 1, text.end(), IsSeparator);
    return shareEnd == separator + 1 ? 0 : static_cast<size_t>(shareEnd - text.begin());
}

// The verbatim prefix is tested first, since it also starts with two separators and its "?" would
// pass for a server. "C:\a" gives 2, "\\srv\share\a" gives 11 and "\\?\C:\a" gives 6.
size_t RootLength(std::wstring_view path) {
    if (path.substr(0, kVerbatim.size()) == kVerbatim) {
        const std::wstring_view rest = path.substr(kVerbatim.size());
        if (StartsWithShareMark(rest)) {
            const size_t share = ShareLength(rest.substr(kVerbatimShare.size()));
            return share == 0 ? 0 : kVerbatim.size() + kVerbatimShare.size() + share;
        }
        return rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == L':' ? kVerbatim.size() + 2 : 0;
    }
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == L':') {
        return 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const size_t share = ShareLength(path.substr(2));
        return share == 0 ? 0 : 2 + share;
    }
    return 0;
}

// The name to open for the config file in folder (a prefix of an absolute path).
std::wstring NameToOpen(std::wstring_view folder, const std::wstring& configName) {
    std::wstring name(kVerbatim);
    if (folder.substr(0, kVerbatim.size()) == kVerbatim) {
        folder.remove_prefix(kVerbatim.size());
    } else if (IsSeparator(folder[0])) {
        // The two leading separators give way to the share mark: "\\srv\share" becomes
        // "\\?\UNC\srv\share".
        name += kVerbatimShare;
        folder.remove_prefix(2);
    }
    // Verbatim names take '\' alone, and one at a time.
    for (const wchar_t c : std::wstring(folder) + L'\\' + configName) {
        const wchar_t unit = c == L'/' ? L'\\' : c;
        if (unit != L'\\' || name.back() != L'\\') {
            name.push_back(unit);
        }
    }
    return name;
}

} // namespace

size_t AbsoluteRootLength(std::wstring_view path) {
    const size_t root = RootLength(path);
    // "C:a" has a root but no separator after it, so it counts as not absolute.
    return root != 0 && root < path.size() && IsSeparator(path[root]) ? root : 0;
}

std::u32string PathForMatching(std::wstring_view path) {
    std::u32string text = CodePointsFromUtf16(path);
    std::replace(text.begin(), text.end(), U'\\', U'/');
    return text;
}

bool WalkConfigFiles(const std::wstring& path, const std::wstring& configName,
                     std::vector<ConfigFile>* files) {
    files->clear();
    const size_t root = AbsoluteRootLength(path);
    if (root == 0) {
        return false;
    }
    // A separator is sure to be found, at root or later, because AbsoluteRootLength asked for one
    // there.
    size_t end = path.find_last_of(L"\\/");
    // For "C:\a\b.txt" end is 4, then 2: the folders are "C:\a" and "C:", and the root's own
    // config is read before the loop stops.
    for (;;) {
        // A run of separators parts two names once.
        while (end > root && IsSeparator(path[end - 1])) {
            --end;
        }
        const std::wstring_view folder = std::wstring_view(path).substr(0, end);
        ConfigFile file;
        if (ReadConfigFile(NameToOpen(folder, configName), &file.text)) {
            file.path = std::wstring(folder) + path[end] + configName;
            file.folder = PathForMatching(folder);
            // Taken before the move below, which gives the text away.
            const bool isRoot = file.text.root;
            files->push_back(std::move(file));
            if (isRoot) {
                break;
            }
        }
        // Going on from the root would find the separators inside "\\server\share", or none at all
        // after "C:".
        if (end <= root) {
            break;
        }
        end = path.find_last_of(L"\\/", end - 1);
    }
    std::reverse(files->begin(), files->end());
    return true;
}

} // namespace eolwise::editorconfig
