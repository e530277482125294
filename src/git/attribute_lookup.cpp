#include "git/attribute_lookup.h"

#include "git/attribute_cache.h"
#include "git/path_names.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace eolwise::git {
namespace {

// Git's own macro, under every file.
const AttributeText& BuiltInText() {
    static const AttributeText text = ReadAttributeText("[attr]binary -diff -merge -text\n", true);
    return text;
}

struct SourceFile {
    std::wstring name;
    std::shared_ptr<const AttributeText> text;
    size_t folderLength = 0; // the bytes of the relative path its folder takes, '/' included
};

// The files that speak for a path, highest precedence first, and the order Git reads them in.
struct Sources {
    std::vector<SourceFile> byPrecedence;
    std::vector<const SourceFile*> byReading;
};

std::wstring Upper(std::wstring text) {
    if (!text.empty()) {
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    }
    return text;
}

// path below the work tree's top, '/' between names; false for a path outside it.
bool RelativePath(const std::wstring& workTree, const std::wstring& path, std::string* relative) {
    const std::wstring top = NormalPath(workTree);
    const std::wstring full = NormalPath(path);
    if (top.empty() || full.size() < top.size() ||
        (full.size() > top.size() && full[top.size()] != L'\\') ||
        Upper(full.substr(0, top.size())) != Upper(top)) {
        return false;
    }
    // The top itself is "", as Git names it.
    *relative = Utf8FromWide(std::wstring_view(full).substr(std::min(full.size(), top.size() + 1)));
    for (char& c : *relative) {
        c = c == '\\' ? '/' : c;
    }
    return true;
}

SourceFile Read(const std::wstring& name, bool macrosAllowed, size_t folderLength) {
    SourceFile file;
    if (!name.empty()) {
        file.text = ReadAttributeFile(name, macrosAllowed);
    }
    file.name = name;
    file.folderLength = folderLength;
    return file;
}

Sources ReadSources(const AttributeFiles& files, const std::string& relative) {
    Sources sources;
    const std::wstring top = NormalPath(files.workTree);
    // The folders' own files, the top one's first; a path names no file of its own folder's
    // when it is itself a folder, as its last name is left out either way.
    std::vector<SourceFile> folders;
    folders.push_back(Read(top + L"\\.gitattributes", true, 0));
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const std::wstring folder = WideFromUtf8(relative.substr(0, slash));
        std::wstring name = top + L'\\' + folder + L"\\.gitattributes";
        for (wchar_t& c : name) {
            c = c == L'/' ? L'\\' : c;
        }
        folders.push_back(Read(name, false, slash + 1));
    }
    sources.byPrecedence.push_back(Read(files.info, true, 0));
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        sources.byPrecedence.push_back(std::move(*folder));
    }
    sources.byPrecedence.push_back(Read(files.user, true, 0));
    sources.byPrecedence.push_back(Read(files.system, true, 0));
    // Git reads the system's, the user's, the top folder's and info first, then the folders'
    // down to the path's.
    const std::vector<SourceFile>& all = sources.byPrecedence;
    const size_t count = all.size();
    sources.byReading = {&all[count - 1], &all[count - 2], &all[count - 3], &all[0]};
    for (size_t k = count - 4; k >= 1; --k) {
        sources.byReading.push_back(&all[k]);
    }
    return sources;
}

struct MacroDefinition {
    const AttributeText* text = nullptr;
    const AttributeMacro* macro = nullptr;
};

// Fills in each attribute from the highest precedence down: the first line (and word) that
// reaches one decides it, and a macro, once set, gives its attributes to those still open.
class Resolver {
public:
    explicit Resolver(const Sources& sources) {
        Define(BuiltInText());
        for (const SourceFile* file : sources.byReading) {
            if (file->text != nullptr && file->folderLength == 0) {
                Define(*file->text);
            }
        }
    }

    // rule's words from its last; macros expanded where they are set, depth first, with the
    // file and line of rule.
    void Apply(const AttributeText& text, const AttributeRule& rule, const std::wstring& file) {
        std::vector<Frame>& stack = stack_;
        stack.clear();
        stack.push_back(Frame{text.assignments.data() + rule.first, rule.count});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.left == 0) {
                stack.pop_back();
                continue;
            }
            const Assignment& word = frame.words[--frame.left];
            const auto [slot, added] = decided_.try_emplace(word.name);
            if (!added) {
                continue;
            }
            slot->second = AttributeValue{word.state, word.value, file, rule.line};
            if (word.state != AttributeState::Set) {
                continue;
            }
            const auto macro = macros_.find(word.name);
            if (macro != macros_.end()) {
                const MacroDefinition& definition = macro->second;
                stack.push_back(Frame{definition.text->assignments.data() + definition.macro->first,
                                      definition.macro->count});
            }
        }
    }

    const std::unordered_map<std::string, AttributeValue>& Decided() const { return decided_; }

private:
    struct Frame {
        const Assignment* words;
        size_t left;
    };

    // Later definitions replace earlier ones: the files are given in the order Git reads them.
    void Define(const AttributeText& text) {
        for (const AttributeMacro& macro : text.macros) {
            macros_[macro.name] = MacroDefinition{&text, &macro};
        }
    }

    std::unordered_map<std::string, MacroDefinition> macros_;
    std::unordered_map<std::string, AttributeValue> decided_;
    std::vector<Frame> stack_;
};

// Applies every rule that matches relative, from the highest precedence down; stops early
// once done says nothing more can change.
template <typename Done>
void Resolve(const Sources& sources, const std::string& relative, bool folder, bool ignoreCase,
             Resolver* resolver, Done done) {
    for (const SourceFile& file : sources.byPrecedence) {
        if (file.text == nullptr) {
            continue;
        }
        const char* below = relative.c_str() + file.folderLength;
        const std::vector<AttributeRule>& rules = file.text->rules;
        for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
            if (rule->count != 0 && rule->pattern.Matches(below, folder, ignoreCase)) {
                resolver->Apply(*file.text, *rule, file.name);
                if (done()) {
                    return;
                }
            }
        }
    }
}

} // namespace

AttributeFiles AttributeFilesOf(const Repository& repository, const RepositoryConfig& config) {
    AttributeFiles files;
    files.workTree = repository.workTree;
    files.info = repository.commonDir + L"\\info\\attributes";
    files.user = config.attributesPath;
    if (config.readsSystemAttributes) {
        files.system = config.systemAttributesPath;
    }
    files.ignoreCase = config.ignoresCase;
    return files;
}

std::vector<AttributeValue> LookUpAttributes(const AttributeFiles& files, const std::wstring& path,
                                             const std::vector<std::string>& names, bool folder) {
    std::vector<AttributeValue> values(names.size());
    std::string relative;
    if (!RelativePath(files.workTree, path, &relative)) {
        return values;
    }
    // Git takes its name for the top, "", for no folder's.
    folder = folder && !relative.empty();
    const Sources sources = ReadSources(files, relative);
    Resolver resolver(sources);
    const auto& decided = resolver.Decided();
    Resolve(sources, relative, folder, files.ignoreCase, &resolver, [&] {
        for (const std::string& name : names) {
            if (decided.find(name) == decided.end()) {
                return false;
            }
        }
        return true;
    });
    for (size_t k = 0; k < names.size(); ++k) {
        const auto value = decided.find(names[k]);
        if (value != decided.end()) {
            values[k] = value->second;
        }
    }
    return values;
}

AllAttributes LookUpAllAttributes(const AttributeFiles& files, const std::wstring& path,
                                  bool folder) {
    AllAttributes all;
    std::string relative;
    const bool inside = RelativePath(files.workTree, path, &relative);
    Sources sources;
    if (inside) {
        sources = ReadSources(files, relative);
    }
    std::unordered_map<std::string_view, bool> named;
    const auto mention = [&](const AttributeText& text) {
        for (const std::string& name : text.mentions) {
            if (named.emplace(name, true).second) {
                all.names.push_back(name);
            }
        }
    };
    mention(BuiltInText());
    for (const SourceFile* file : sources.byReading) {
        if (file->text != nullptr) {
            mention(*file->text);
        }
    }
    if (!inside) {
        return all;
    }
    folder = folder && !relative.empty();
    Resolver resolver(sources);
    Resolve(sources, relative, folder, files.ignoreCase, &resolver, [] { return false; });
    const auto& decided = resolver.Decided();
    for (const std::string& name : all.names) {
        const auto value = decided.find(name);
        if (value != decided.end() && value->second.state != AttributeState::Unspecified) {
            all.attributes.push_back(Attribute{name, value->second});
        }
    }
    return all;
}

} // namespace eolwise::git
