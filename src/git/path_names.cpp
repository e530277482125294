#include "git/path_names.h"

#include "framework/path_form.h"

#include <algorithm>
#include <vector>

namespace eolwise::git {
namespace {

using framework::IsSeparator;
using framework::ShareLength;

constexpr std::wstring_view kVerbatim = L"\\\\?\\";

size_t DriveOrShareLength(std::wstring_view path) {
    if (path.size() >= 2 && framework::IsDriveLetter(path[0]) && path[1] == L':') {
        return 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const size_t share = ShareLength(path.substr(2));
        return share == 0 ? 0 : 2 + share;
    }
    return 0;
}

} // namespace

size_t RootLength(std::wstring_view path) {
    if (path.substr(0, kVerbatim.size()) == kVerbatim) {
        std::wstring_view rest = path.substr(kVerbatim.size());
        // Past the verbatim prefix, only '\\' parts names.
        if (framework::StartsWithShareMark(rest) && rest[3] == L'\\') {
            const size_t share = ShareLength(rest.substr(4));
            return share == 0 ? 0 : kVerbatim.size() + 4 + share;
        }
        return rest.size() >= 2 && framework::IsDriveLetter(rest[0]) && rest[1] == L':'
                   ? kVerbatim.size() + 2
                   : 0;
    }
    const size_t root = DriveOrShareLength(path);
    // "C:name" is relative to that drive's current folder.
    return root != 0 && (path.size() == root || IsSeparator(path[root])) ? root : 0;
}

std::wstring NormalPath(std::wstring_view path) {
    const size_t root = RootLength(path);
    std::wstring normal;
    for (const wchar_t c : path.substr(0, root)) {
        normal.push_back(c == L'/' ? L'\\' : c);
    }
    std::vector<size_t> starts;
    size_t at = root;
    while (at < path.size()) {
        while (at < path.size() && IsSeparator(path[at])) {
            ++at;
        }
        const size_t end = std::find_if(path.begin() + at, path.end(), IsSeparator) - path.begin();
        const std::wstring_view name = path.substr(at, end - at);
        at = end;
        if (name.empty() || name == L".") {
            continue;
        }
        if (name == L"..") {
            if (!starts.empty()) {
                normal.resize(starts.back());
                starts.pop_back();
            }
            continue;
        }
        starts.push_back(normal.size());
        if (root != 0 || !normal.empty()) {
            normal.push_back(L'\\');
        }
        normal.append(name);
    }
    return normal;
}

std::wstring ResolvePath(const std::wstring& base, std::wstring_view name) {
    if (RootLength(name) != 0) {
        return NormalPath(name);
    }
    if (!name.empty() && IsSeparator(name[0])) {
        return NormalPath(base.substr(0, RootLength(base)) + std::wstring(name));
    }
    return NormalPath(base + L'\\' + std::wstring(name));
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

} // namespace eolwise::git
