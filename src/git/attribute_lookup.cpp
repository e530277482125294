#include "git/attribute_lookup.h"

#include "framework/utf8_text.h"
#include "git/attribute_cache.h"
#include "git/attribute_pattern.h"
#include "git/path_names.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <unordered_map>
#include <unordered_set>

namespace eolwise::git {
namespace {

// Git's own macro, under every file.
const AttributeText& BuiltInText() {
    static const AttributeText text("[attr]binary -diff -merge -text\n", true);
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
    *relative = framework::Utf8FromWide(
        std::wstring_view(full).substr(std::min(full.size(), top.size() + 1)));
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
        const std::wstring folder = framework::WideFromUtf8(relative.substr(0, slash));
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

// Fills in each attribute from the highest precedence down: the first line (and word) that
// reaches one decides it, and a macro, once set, gives its attributes to those still open.
// Asked for some names, it keeps to the words that can decide them: those names, and the
// macros whose words lead to them.
class Resolver {
public:
    Resolver(const Sources& sources, const std::vector<std::string>* wanted) : wanted_(wanted) {
        Define(BuiltInText());
        for (const SourceFile* file : sources.byReading) {
            if (file->text != nullptr && file->folderLength == 0) {
                Define(*file->text);
            }
        }
        if (wanted_ != nullptr) {
            FindRelevant();
        }
    }

    // words from the last; macros expanded where they are set, depth first, all with the file
    // and line of the line that matched.
    void Apply(const std::vector<AttributeWord>& words, const std::wstring& file, int line) {
        stack_.clear();
        stack_.push_back(Frame{words.data(), words.size()});
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.left == 0) {
                stack_.pop_back();
                continue;
            }
            const AttributeWord& word = frame.words[--frame.left];
            if (!Decide(word.name)) {
                continue;
            }
            decided_[word.name] = AttributeValue{word.state, std::string(word.value), file, line};
            if (wanted_ != nullptr && IsWanted(word.name)) {
                --left_;
            }
            if (word.state != AttributeState::Set) {
                continue;
            }
            const auto macro = macros_.find(word.name);
            if (macro != macros_.end()) {
                stack_.push_back(Frame{macro->second->words.data(), macro->second->words.size()});
            }
        }
    }

    // Whether a line whose words are text may decide a name still open: where only a few
    // names matter, one of them must be in its text.
    bool MayDecide(std::string_view text) const {
        if (few_.empty()) {
            return true;
        }
        for (size_t k = 0; k < few_.size(); ++k) {
            if (fewDecided_[k] == 0 && text.find(few_[k]) != std::string_view::npos) {
                return true;
            }
        }
        return false;
    }

    // Whether every name asked for is decided: no later line can change them.
    bool Done() const { return wanted_ != nullptr && left_ == 0; }

    const AttributeValue* Find(std::string_view name) const {
        const auto value = decided_.find(name);
        return value == decided_.end() ? nullptr : &value->second;
    }

private:
    struct Frame {
        const AttributeWord* words;
        size_t left;
    };

    // Later definitions replace earlier ones: the files come in the order Git reads them.
    void Define(const AttributeText& text) {
        for (const AttributeMacro& macro : text.Macros()) {
            macros_[macro.name] = &macro;
        }
    }

    bool IsWanted(std::string_view name) const {
        for (const std::string& wanted : *wanted_) {
            if (wanted == name) {
                return true;
            }
        }
        return false;
    }

    // The names asked for, and every macro that a chain of definitions leads from to one.
    void FindRelevant() {
        std::unordered_map<std::string_view, std::vector<std::string_view>> usedBy;
        for (const auto& [name, macro] : macros_) {
            for (const AttributeWord& word : macro->words) {
                usedBy[word.name].push_back(name);
            }
        }
        std::vector<std::string_view> open;
        for (const std::string& name : *wanted_) {
            if (relevant_.insert(name).second) {
                open.push_back(name);
                ++left_;
            }
        }
        while (!open.empty()) {
            const std::string_view name = open.back();
            open.pop_back();
            const auto users = usedBy.find(name);
            if (users == usedBy.end()) {
                continue;
            }
            for (const std::string_view user : users->second) {
                if (relevant_.insert(user).second) {
                    open.push_back(user);
                }
            }
        }
        if (relevant_.size() <= kFewNames) {
            few_.assign(relevant_.begin(), relevant_.end());
            fewDecided_.assign(few_.size(), 0);
        }
    }

    // Whether name is one to decide and still open; if so, it is taken as decided from now.
    // A few names are looked for one by one, not hashed: a huge file's lines each come here.
    bool Decide(std::string_view name) {
        if (!few_.empty()) {
            for (size_t k = 0; k < few_.size(); ++k) {
                if (few_[k] == name) {
                    return std::exchange(fewDecided_[k], char{1}) == 0;
                }
            }
            return false;
        }
        if (wanted_ != nullptr && relevant_.count(name) == 0) {
            return false;
        }
        return decided_.find(name) == decided_.end();
    }

    // So many relevant names at the most are compared one by one rather than hashed.
    static constexpr size_t kFewNames = 16;

    const std::vector<std::string>* wanted_;
    size_t left_ = 0;
    std::unordered_map<std::string_view, const AttributeMacro*> macros_;
    std::unordered_set<std::string_view> relevant_;
    std::vector<std::string_view> few_;
    std::vector<char> fewDecided_;
    std::unordered_map<std::string_view, AttributeValue> decided_;
    std::vector<Frame> stack_;
};

// Applies every line that matches relative, from the highest precedence down, until the
// resolver is done.
void Resolve(const Sources& sources, const std::string& relative, bool folder, bool ignoreCase,
             Resolver* resolver) {
    std::string unquoted;
    std::string matching;
    std::vector<AttributeWord> words;
    for (const SourceFile& file : sources.byPrecedence) {
        if (file.text == nullptr) {
            continue;
        }
        const char* below = relative.c_str() + file.folderLength;
        const char* name = relative.c_str() + (relative.rfind('/') + 1);
        const std::vector<AttributeLine>& lines = file.text->Lines();
        for (size_t k = lines.size(); k-- > 0;) {
            std::string_view pattern;
            size_t at = 0;
            if (!file.text->Pattern(lines[k], &unquoted, &pattern, &at) ||
                !PatternMatches(pattern, below, name, folder, ignoreCase, &matching) ||
                !resolver->MayDecide(file.text->Text(lines[k], at)) ||
                !file.text->Words(lines[k], at, &words)) {
                continue;
            }
            resolver->Apply(words, file.name, lines[k].number);
            if (resolver->Done()) {
                return;
            }
        }
    }
}

// Every name text mentions, in its lines' order (a macro's own before its words), appended to
// names where named has not seen it.
void Mention(const AttributeText& text, std::unordered_set<std::string_view>* named,
             std::vector<std::string>* names) {
    const auto mention = [&](std::string_view name) {
        if (named->insert(name).second) {
            names->emplace_back(name);
        }
    };
    const std::vector<AttributeLine>& lines = text.Lines();
    const std::vector<AttributeMacro>& macros = text.Macros();
    std::string unquoted;
    std::vector<AttributeWord> words;
    size_t line = 0;
    size_t macro = 0;
    while (line < lines.size() || macro < macros.size()) {
        if (macro < macros.size() &&
            (line >= lines.size() || macros[macro].line < lines[line].number)) {
            mention(macros[macro].name);
            for (const AttributeWord& word : macros[macro].words) {
                mention(word.name);
            }
            ++macro;
            continue;
        }
        std::string_view pattern;
        size_t at = 0;
        if (text.Pattern(lines[line], &unquoted, &pattern, &at) &&
            text.Words(lines[line], at, &words)) {
            for (const AttributeWord& word : words) {
                mention(word.name);
            }
        }
        ++line;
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
    Resolver resolver(sources, &names);
    if (!resolver.Done()) {
        Resolve(sources, relative, folder, files.ignoreCase, &resolver);
    }
    for (size_t k = 0; k < names.size(); ++k) {
        if (const AttributeValue* value = resolver.Find(names[k])) {
            values[k] = *value;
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
    std::unordered_set<std::string_view> named;
    Mention(BuiltInText(), &named, &all.names);
    for (const SourceFile* file : sources.byReading) {
        if (file->text != nullptr) {
            Mention(*file->text, &named, &all.names);
        }
    }
    if (!inside) {
        return all;
    }
    folder = folder && !relative.empty();
    Resolver resolver(sources, nullptr);
    Resolve(sources, relative, folder, files.ignoreCase, &resolver);
    for (const std::string& name : all.names) {
        const AttributeValue* value = resolver.Find(name);
        if (value != nullptr && value->state != AttributeState::Unspecified) {
            all.attributes.push_back(Attribute{name, *value});
        }
    }
    return all;
}

} // namespace eolwise::git
