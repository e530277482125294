#include "editorconfig/property_lookup.h"

#include "editorconfig/config_walk.h"
#include "editorconfig/glob_matcher.h"
#include "editorconfig/path_form.h"

#include <unordered_map>

namespace eolwise::editorconfig {
namespace {

// The properties in the order they were first set; a later value replaces an earlier one in
// its place.
class PropertyList {
public:
    explicit PropertyList(std::vector<Property>* properties) : properties_(properties) {}

    void Set(const std::string& name, const std::string& value, const std::wstring& file,
             const std::string& section) {
        const auto [it, added] = index_.emplace(name, properties_->size());
        if (added) {
            properties_->push_back(Property{name, value, file, section});
        } else {
            Property& property = (*properties_)[it->second];
            property.value = value;
            property.file = file;
            property.section = section;
        }
    }

    Property* Find(const std::string& name) {
        const auto it = index_.find(name);
        return it == index_.end() ? nullptr : &(*properties_)[it->second];
    }

private:
    std::vector<Property>* properties_;
    std::unordered_map<std::string, size_t> index_;
};

bool AtLeast(const Version& version, int major, int minor, int patch) {
    if (version.major != major) {
        return version.major > major;
    }
    if (version.minor != minor) {
        return version.minor > minor;
    }
    return version.patch >= patch;
}

// The values the core derives for the indentation properties; each derived one keeps the file
// and section of the property it comes from. Before 0.9.0 a tab indentation gave no size.
void AddDerivedValues(const Version& version, PropertyList* list) {
    const bool tabSizes = AtLeast(version, 0, 9, 0);
    const Property* style = list->Find("indent_style");
    if (tabSizes && style != nullptr && style->value == "tab" &&
        list->Find("indent_size") == nullptr) {
        const Property from = *style;
        list->Set("indent_size", "tab", from.file, from.section);
    }
    const Property* size = list->Find("indent_size");
    if (size != nullptr && list->Find("tab_width") == nullptr &&
        (size->value != "tab" || !tabSizes)) {
        const Property from = *size;
        list->Set("tab_width", from.value, from.file, from.section);
    }
    Property* indent = list->Find("indent_size");
    const Property* width = list->Find("tab_width");
    if (tabSizes && indent != nullptr && indent->value == "tab" && width != nullptr) {
        // The width's value is case-sensitive; the size's, which takes it, is not.
        std::string value = width->value;
        for (char& c : value) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        indent->value = value;
    }
}

} // namespace

LookupResult LookUp(const std::wstring& path, const LookupOptions& options) {
    LookupResult result;
    std::wstring form;
    if (!FullLongForm(path, &form)) {
        result.status = LookupStatus::NotAbsolute;
        return result;
    }
    std::vector<ConfigFile> files;
    WalkConfigFiles(form, options.configName, &files);
    const std::u32string target = PathForMatching(form);
    PropertyList list(&result.properties);
    // One matcher for every section, so that its memory serves them all.
    GlobMatcher matcher;
    for (const ConfigFile& file : files) {
        if (result.firstInvalid.line == 0 && file.text->firstInvalidLine != 0) {
            result.firstInvalid = InvalidLine{file.path, file.text->firstInvalidLine};
        }
        // Globs match below the file's folder, which is taken as it is written.
        const std::u32string& folder = file.folder;
        if (target.size() <= folder.size() || target.compare(0, folder.size(), folder) != 0 ||
            target[folder.size()] != U'/') {
            continue;
        }
        const std::u32string_view relative = std::u32string_view(target).substr(folder.size() + 1);
        const GlobPrefilter prefilter(relative);
        // A header that repeats is matched once.
        std::unordered_map<std::string_view, bool> matched;
        for (const Section& section : file.text->sections) {
            if (!section.usable || section.pairs.empty()) {
                continue;
            }
            const auto [it, added] = matched.emplace(section.name, false);
            if (added) {
                it->second = matcher.Matches(section.name, relative, prefilter);
            }
            if (!it->second) {
                continue;
            }
            for (const Pair& pair : section.pairs) {
                list.Set(pair.key, pair.value, file.path, section.name);
            }
        }
    }
    AddDerivedValues(options.version, &list);
    return result;
}

const Property* FindProperty(const LookupResult& result, const char* name) {
    for (const Property& property : result.properties) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

} // namespace eolwise::editorconfig
