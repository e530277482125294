#include "editorconfig/config_walk.h"

#include "editorconfig/code_points.h"
#include "editorconfig/config_cache.h"
#include "editorconfig/path_form.h"

#include <algorithm>

namespace eolwise::editorconfig {

std::u32string PathForMatching(std::wstring_view path) {
    std::u32string text = CodePointsFromUtf16(path);
    std::replace(text.begin(), text.end(), U'\\', U'/');
    return text;
}

void WalkConfigFiles(const std::wstring& form, const std::wstring& configName,
                     std::vector<ConfigFile>* files) {
    files->clear();
    const size_t root = RootLengthOfForm(form);
    ULONGLONG budget = kMostConfigBytes;
    // The form parts its names with one '\' each, and the root is followed by one.
    size_t end = form.rfind(L'\\');
    for (;;) {
        const std::wstring folder = form.substr(0, end);
        std::shared_ptr<const ConfigText> text = ReadConfigFile(folder, configName, &budget);
        if (text) {
            ConfigFile& file = files->emplace_back();
            file.path = folder + L'\\' + configName;
            file.folder = PathForMatching(folder);
            file.text = std::move(text);
            if (file.text->root) {
                break;
            }
        }
        if (end <= root) {
            break;
        }
        end = form.rfind(L'\\', end - 1);
    }
    std::reverse(files->begin(), files->end());
}

} // namespace eolwise::editorconfig
