#include "git/attribute_cache.h"

#include "framework/kept_files.h"
#include "framework/path_form.h"
#include "git/path_names.h"

namespace eolwise::git {
namespace {

// Larger files are parsed each time; so many files, of so many bytes together, at the most are
// kept.
constexpr framework::KeptFileLimits kLimits = {64 * 1024, 256, 1024 * 1024};

framework::KeptFiles& TheCache() {
    static framework::KeptFiles cache(kLimits);
    return cache;
}

} // namespace

std::shared_ptr<const AttributeText> ReadAttributeFile(const std::wstring& name,
                                                       bool macrosAllowed) {
    // The same file read as a folder's own and as the top one's parses differently.
    const std::wstring key = (macrosAllowed ? L"+" : L"-") + name;
    // A root is named with its '\'.
    std::wstring folder = FolderOf(name);
    if (folder.size() == RootLength(folder)) {
        folder.push_back(L'\\');
    }
    ULONGLONG size = 0;
    return std::static_pointer_cast<const AttributeText>(TheCache().Read(
        key, framework::VerbatimName(folder), framework::VerbatimName(name),
        kLargestAttributesFile - 1,
        [macrosAllowed](std::string& bytes) {
            return std::make_shared<const AttributeText>(std::move(bytes), macrosAllowed);
        },
        &size));
}

} // namespace eolwise::git
