#include "editorconfig/path_form.h"

#include "framework/owners.h"
#include "framework/path_form.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace eolwise::editorconfig {
namespace {

using framework::IsSeparator;
using framework::ShareLength;
using framework::StartsWithShareMark;

bool IsDrive(std::wstring_view text) {
    return text.size() >= 3 && framework::IsDriveLetter(text[0]) && text[1] == L':' &&
           IsSeparator(text[2]);
}

// The root of an absolute path as the form writes it ("C:" or "\\server\share"), and the rest,
// which starts with a separator; false for a path that has none. The verbatim prefix "\\?\"
// takes '\' alone, the device prefix "\\.\" either separator; past either, "UNC\" stands for
// the two separators before a server's name.
bool SplitRoot(std::wstring_view path, std::wstring* root, std::wstring_view* rest) {
    const bool verbatim = path.substr(0, 4) == L"\\\\?\\";
    const bool device = path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
                        path[2] == L'.' && IsSeparator(path[3]);
    std::wstring_view share;
    if (verbatim || device) {
        const std::wstring_view named = path.substr(4);
        if (IsDrive(named)) {
            path = named;
        } else if (StartsWithShareMark(named)) {
            share = named.substr(4);
        } else if (verbatim) {
            // Nothing else that the verbatim prefix names is a disk's folder.
            return false;
        }
    }
    if (share.empty() && IsDrive(path)) {
        *root = path.substr(0, 2);
        *rest = path.substr(2);
        return true;
    }
    if (share.empty() && path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        share = path.substr(2);
    }
    const size_t length = ShareLength(share);
    if (length == 0 || length >= share.size()) {
        return false;
    }
    *root = L"\\\\";
    for (const wchar_t c : share.substr(0, length)) {
        root->push_back(IsSeparator(c) ? L'\\' : c);
    }
    *rest = share.substr(length);
    return true;
}

// A name that a short name may stand for: at most eight characters, a dot and three more, and
// a '~' among them, which every generated short name has. Other names are taken as they are.
bool HasShortNameShape(std::wstring_view name) {
    const size_t dot = name.find(L'.');
    const size_t base = std::min(dot, name.size());
    return name.find(L'~') != std::wstring_view::npos && base >= 1 && base <= 8 &&
           (dot == std::wstring_view::npos ||
            (name.find(L'.', dot + 1) == std::wstring_view::npos && name.size() - dot - 1 <= 3)) &&
           name.find_first_of(L"*?<>\"") == std::wstring_view::npos;
}

struct FindCloser {
    static void Close(HANDLE find) { FindClose(find); }
};

// FindFirstFile's failure value is INVALID_HANDLE_VALUE, not null.
class UniqueFind : public framework::UniqueValue<HANDLE, static_cast<HANDLE>(nullptr), FindCloser> {
public:
    explicit UniqueFind(HANDLE find) : UniqueValue(find == INVALID_HANDLE_VALUE ? nullptr : find) {}
};

} // namespace

size_t RootLengthOfForm(std::wstring_view form) {
    return form.size() >= 2 && form[1] == L':' ? 2 : 2 + ShareLength(form.substr(2));
}

bool FullLongForm(std::wstring_view path, std::wstring* form) {
    form->clear();
    std::wstring_view rest;
    if (!SplitRoot(path, form, &rest)) {
        form->clear();
        return false;
    }
    const size_t root = form->size();
    // Where each name starts in form, so that ".." can take the last one back.
    std::vector<size_t> starts;
    std::wstring verbatim;
    bool looking = true;
    for (size_t start = 0; start < rest.size();) {
        while (start < rest.size() && IsSeparator(rest[start])) {
            ++start;
        }
        const size_t end = std::find_if(rest.begin() + static_cast<std::ptrdiff_t>(start),
                                        rest.end(), IsSeparator) -
                           rest.begin();
        const std::wstring_view name = rest.substr(start, end - start);
        start = end;
        if (name.empty() || name == L".") {
            continue;
        }
        if (name == L"..") {
            if (!starts.empty()) {
                form->resize(starts.back());
                starts.pop_back();
            }
            continue;
        }
        starts.push_back(form->size());
        form->push_back(L'\\');
        if (looking && HasShortNameShape(name)) {
            // The folder or file that the name stands for, when there is one: a search for a
            // name without wildcards finds it by its long name or its short one.
            verbatim = framework::VerbatimName(*form);
            verbatim += name;
            WIN32_FIND_DATAW found;
            const UniqueFind find(FindFirstFileW(verbatim.c_str(), &found));
            if (find) {
                form->append(found.cFileName);
                continue;
            }
            // Nothing below a name that is not there can be.
            looking = false;
        }
        form->append(name);
    }
    // A path that ends in a separator names a folder, and keeps it.
    if (form->size() == root || (IsSeparator(rest.back()) && form->back() != L'\\')) {
        form->push_back(L'\\');
    }
    return true;
}

} // namespace eolwise::editorconfig
