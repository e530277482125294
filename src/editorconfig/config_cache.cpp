#include "editorconfig/config_cache.h"

#include "editorconfig/path_form.h"
#include "framework/kept_files.h"
#include "framework/path_form.h"

namespace eolwise::editorconfig {
namespace {

// Larger files are read each time; so many entries, of so many bytes of config together, at
// the most are kept.
constexpr framework::KeptFileLimits kLimits = {64 * 1024, 1024, 1024 * 1024};

framework::KeptFiles& TheCache() {
    static framework::KeptFiles cache(kLimits);
    return cache;
}

// folder (a form's) with a '\' and then child: a verbatim name takes '\' alone, and one at a
// time.
std::wstring Below(const std::wstring& folder, std::wstring_view child) {
    std::wstring name = folder;
    name.push_back(L'\\');
    for (const wchar_t c : child) {
        const wchar_t unit = c == L'/' ? L'\\' : c;
        if (unit != L'\\' || name.back() != L'\\') {
            name.push_back(unit);
        }
    }
    return framework::VerbatimName(name);
}

} // namespace

std::shared_ptr<const ConfigText>
ReadConfigFile(const std::wstring& folder, const std::wstring& configName, ULONGLONG* budget) {
    // A root is named with its '\', any other folder without one.
    const std::wstring folderName =
        framework::VerbatimName(RootLengthOfForm(folder) < folder.size() ? folder : folder + L'\\');
    const std::wstring name = Below(folder, configName);
    ULONGLONG size = 0;
    const auto made = TheCache().Read(
        name, folderName, name, *budget,
        [](std::string& bytes) {
            return std::make_shared<const ConfigText>(ReadConfigText(bytes));
        },
        &size);
    if (made != nullptr) {
        *budget -= size;
    }
    return std::static_pointer_cast<const ConfigText>(made);
}

} // namespace eolwise::editorconfig
