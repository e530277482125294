#include "git/repository_config.h"

#include "framework/owners.h"
#include "framework/utf8_text.h"
#include "git/cache_hold.h"
#include "git/config_reader.h"
#include "git/file_text.h"
#include "git/path_names.h"
#include "git/wildmatch.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

namespace eolwise::git {
namespace {

// Bounds against hostile config: a larger file is left out, a deeper include too (Git refuses
// both), and no more files are read for one repository's config.
constexpr std::uint64_t kMostConfigSize = 16 * 1024 * 1024;
constexpr int kMostIncludeDepth = 10;
constexpr int kMostFilesRead = 64;
// The cache forgets everything when it would hold more files than this.
constexpr size_t kMostCachedFiles = 256;

using Entries = std::vector<ConfigEntry>;

struct CachedFile {
    Presence presence;
    std::shared_ptr<const Entries> entries; // null: missing, unreadable or too large
};

std::map<std::wstring, CachedFile>& Cache() {
    static std::map<std::wstring, CachedFile> cache;
    return cache;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Only the keys read here are kept of a file.
bool IsKept(const std::string& key) {
    return key == "core.autocrlf" || key == "core.eol" || key == "core.attributesfile" ||
           key == "core.ignorecase" || key == "include.path" ||
           key == "extensions.worktreeconfig" ||
           (StartsWith(key, "includeif.") && EndsWith(key, ".path"));
}

// The kept keys of the config file at name, read again only when its stamp changed.
std::shared_ptr<const Entries> EntriesOf(const std::wstring& name) {
    auto& cache = Cache();
    const auto cached = cache.find(name);
    if (cached != cache.end() && cached->second.presence.Stands()) {
        return cached->second.entries;
    }
    const Presence presence = PresenceOf(name);
    std::shared_ptr<const Entries> entries;
    std::string text;
    if (presence.exists && ReadWholeFile(name, kMostConfigSize, &text) == ReadStatus::Read) {
        auto kept = std::make_shared<Entries>();
        // Between two includes only the last line of each key counts: a file that repeats one
        // keeps one entry for it.
        std::map<std::string, size_t> since;
        ReadConfigText(text, name, [&kept, &since](const ConfigEntry& entry) {
            if (!IsKept(entry.key)) {
                return;
            }
            const bool include = entry.key == "include.path" || StartsWith(entry.key, "includeif.");
            if (include) {
                since.clear();
            } else {
                const auto earlier = since.find(entry.key);
                if (earlier != since.end()) {
                    (*kept)[earlier->second] = entry;
                    return;
                }
                since[entry.key] = kept->size();
            }
            kept->push_back(entry);
        });
        entries = kept;
    }
    if (!presence.stamp.exists || MayChangeUnseen(presence.stamp)) {
        return entries;
    }
    if (cache.size() >= kMostCachedFiles) {
        cache.clear();
    }
    cache[name] = CachedFile{presence, entries};
    return entries;
}

std::wstring Variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(length < size ? length : 0);
    return value;
}

// A variable Git reads as a boolean; unset, empty or not a boolean is false.
bool VariableIsTrue(const wchar_t* name) {
    ConfigValue value;
    value.value = framework::Utf8FromWide(Variable(name));
    bool result = false;
    return !value.value.empty() && ParseBoolean(value, &result) && result;
}

// Git for Windows' folder, from its installer's key in either view of the registry.
std::wstring ReadInstallPath() {
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GitForWindows", 0, KEY_QUERY_VALUE | view,
                          &opened) != ERROR_SUCCESS) {
            continue;
        }
        const framework::UniqueRegKey key(opened);
        wchar_t path[MAX_PATH + 1];
        DWORD type = 0;
        DWORD size = sizeof(path) - sizeof(wchar_t);
        if (RegQueryValueExW(key.get(), L"InstallPath", nullptr, &type,
                             reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        path[size / sizeof(wchar_t)] = L'\0';
        const std::wstring install(path);
        if (RootLength(install) != 0) {
            return NormalPath(install);
        }
    }
    return std::wstring();
}

// The installer's key is read again once two seconds have passed since the last read: a save
// that follows another at once opens no key (each open costs a save more than its files do), and
// a Git for Windows installed or moved is seen within two seconds.
constexpr DWORD kInstallPathLife = 2000;

std::wstring InstallPath() {
    static bool read = false;
    static DWORD readAt = 0;
    static std::wstring path;
    const DWORD now = GetTickCount();
    if (!read || now - readAt >= kInstallPathLife) {
        path = ReadInstallPath();
        read = true;
        readAt = now;
    }
    return path;
}

struct Environment {
    std::wstring home;
    std::wstring xdgConfig;
    std::wstring programData;
    std::wstring install;
    bool noSystem = false;
    bool noSystemAttributes = false;
};

Environment ReadEnvironment() {
    Environment environment;
    environment.home = Variable(L"HOME");
    if (environment.home.empty()) {
        environment.home = Variable(L"USERPROFILE");
    }
    if (RootLength(environment.home) != 0) {
        environment.home = NormalPath(environment.home);
    } else {
        environment.home.clear();
    }
    environment.xdgConfig = Variable(L"XDG_CONFIG_HOME");
    if (RootLength(environment.xdgConfig) != 0) {
        environment.xdgConfig = NormalPath(environment.xdgConfig);
    } else {
        environment.xdgConfig =
            environment.home.empty() ? std::wstring() : environment.home + L"\\.config";
    }
    environment.programData = Variable(L"PROGRAMDATA");
    if (RootLength(environment.programData) != 0) {
        environment.programData = NormalPath(environment.programData);
    } else {
        environment.programData.clear();
    }
    environment.noSystem = VariableIsTrue(L"GIT_CONFIG_NOSYSTEM");
    environment.noSystemAttributes = VariableIsTrue(L"GIT_ATTR_NOSYSTEM");
    if (!environment.noSystem || !environment.noSystemAttributes) {
        environment.install = InstallPath();
    }
    return environment;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && IsSeparator(path[0])) ||
           (path.size() >= 2 &&
            ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
            path[1] == ':');
}

// The names in a Git-style path with '/' between them, as Git for Windows writes its folders.
std::string ForwardSlashes(const std::wstring& path) {
    std::string text = framework::Utf8FromWide(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

class Reading {
public:
    Reading(const Repository& repository, const Environment& environment, RepositoryConfig* config)
        : repository_(repository), environment_(environment), config_(config) {}

    void ReadFile(const std::wstring& name, int depth) {
        if (name.empty() || filesRead_ == kMostFilesRead) {
            return;
        }
        ++filesRead_;
        // A file included many times is read once a lookup, even one too new to be cached.
        std::shared_ptr<const Entries>& entries = read_[name];
        if (!entries) {
            entries = EntriesOf(name);
        }
        if (!entries) {
            return;
        }
        const std::shared_ptr<const Entries> held = entries;
        for (const ConfigEntry& entry : *held) {
            Take(entry, depth);
        }
    }

    // ~ and ~/ from home; false for ~user, which Git for Windows can't expand.
    bool ExpandHome(const std::string& path, std::string* expanded) const {
        if (path.empty() || path[0] != '~') {
            *expanded = path;
            return true;
        }
        if (path.size() > 1 && path[1] != '/') {
            return false;
        }
        if (environment_.home.empty()) {
            return false;
        }
        *expanded = framework::Utf8FromWide(environment_.home) + path.substr(1);
        return true;
    }

    // A path from config as Git for Windows opens it: rooted on the work tree's drive,
    // relative below base.
    std::wstring Resolve(const std::wstring& base, const std::string& path) const {
        const std::wstring wide = framework::WideFromUtf8(path);
        if (RootLength(wide) == 0 && !wide.empty() && (wide[0] == L'/' || wide[0] == L'\\')) {
            return ResolvePath(repository_.workTree, wide);
        }
        return ResolvePath(base, wide);
    }

    // The path a config value names (~ expanded, then against base); empty where Git could
    // not name one.
    std::wstring PathOf(const ConfigValue& value, const std::wstring& base) const {
        std::string expanded;
        if (value.bare || value.value.empty() || !ExpandHome(value.value, &expanded)) {
            return std::wstring();
        }
        return Resolve(base, expanded);
    }

    // The repository's own config: the only one whose extensions count.
    void ReadLocal(const std::wstring& name) {
        readingLocal_ = true;
        ReadFile(name, 0);
        readingLocal_ = false;
    }

    bool WorktreeConfig() const { return worktreeConfig_; }

private:
    void Take(const ConfigEntry& entry, int depth) {
        const std::string& key = entry.key;
        if (key == "core.autocrlf") {
            config_->autoCrlf = entry.value;
        } else if (key == "core.eol") {
            config_->eol = entry.value;
        } else if (key == "core.attributesfile") {
            config_->attributesFile = entry.value;
        } else if (key == "core.ignorecase") {
            config_->ignoreCase = entry.value;
        } else if (key == "extensions.worktreeconfig" && readingLocal_) {
            bool on = false;
            worktreeConfig_ = ParseBoolean(entry.value, &on) && on;
        } else if (key == "include.path") {
            Include(entry.value, depth);
        } else {
            const std::string condition =
                key.substr(sizeof("includeif.") - 1, key.size() - sizeof("includeif..path") + 1);
            if (ConditionHolds(condition, entry.value.file)) {
                Include(entry.value, depth);
            }
        }
    }

    void Include(const ConfigValue& value, int depth) {
        if (depth == kMostIncludeDepth) {
            return;
        }
        ReadFile(PathOf(value, FolderOf(value.file)), depth + 1);
    }

    // includeIf's "gitdir:" and "gitdir/i:" against the Git folder; any other condition is
    // false, as it is for Git where it does not know it.
    bool ConditionHolds(const std::string& condition, const std::wstring& file) const {
        bool fold;
        std::string pattern;
        if (StartsWith(condition, "gitdir:")) {
            fold = false;
            pattern = condition.substr(7);
        } else if (StartsWith(condition, "gitdir/i:")) {
            fold = true;
            pattern = condition.substr(9);
        } else {
            return false;
        }
        std::string expanded;
        if (ExpandHome(pattern, &expanded)) {
            // The home folder as Git for Windows holds it, with '/' between names, so that
            // the pattern matches the Git folder written the same way.
            const size_t home = expanded.size() - (pattern.size() - (pattern[0] == '~' ? 1 : 0));
            for (size_t at = 0; at < home; ++at) {
                expanded[at] = expanded[at] == '\\' ? '/' : expanded[at];
            }
            pattern = expanded;
        }
        size_t prefix = 0;
        if (pattern.size() >= 2 && pattern[0] == '.' && IsSeparator(pattern[1])) {
            const std::string folder = ForwardSlashes(FolderOf(file));
            pattern.replace(0, 1, folder);
            prefix = folder.size() + 1;
        } else if (!IsAbsolute(pattern)) {
            pattern.insert(0, "**/");
        }
        if (!pattern.empty() && IsSeparator(pattern.back())) {
            pattern += "**";
        }
        const std::string gitDir = ForwardSlashes(repository_.gitDir);
        if (prefix > 0) {
            if (gitDir.size() < prefix) {
                return false;
            }
            for (size_t at = 0; at < prefix; ++at) {
                char a = pattern[at];
                char b = gitDir[at];
                if (fold) {
                    a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a + 32) : a;
                    b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : b;
                }
                if (a != b) {
                    return false;
                }
            }
        }
        return WildMatch(pattern.c_str() + prefix, gitDir.c_str() + prefix,
                         kWildPathName | (fold ? kWildCaseFold : 0u));
    }

    const Repository& repository_;
    const Environment& environment_;
    RepositoryConfig* config_;
    std::map<std::wstring, std::shared_ptr<const Entries>> read_;
    int filesRead_ = 0;
    bool readingLocal_ = false;
    bool worktreeConfig_ = false;
};

} // namespace

RepositoryConfig ReadRepositoryConfig(const Repository& repository) {
    const CacheHold hold;
    const Environment environment = ReadEnvironment();
    RepositoryConfig config;
    Reading reading(repository, environment, &config);
    if (!environment.noSystem) {
        if (!environment.programData.empty()) {
            reading.ReadFile(environment.programData + L"\\Git\\config", 0);
        }
        if (!environment.install.empty()) {
            reading.ReadFile(environment.install + L"\\etc\\gitconfig", 0);
        }
    }
    if (!environment.xdgConfig.empty()) {
        reading.ReadFile(environment.xdgConfig + L"\\git\\config", 0);
    }
    if (!environment.home.empty()) {
        reading.ReadFile(environment.home + L"\\.gitconfig", 0);
    }
    reading.ReadLocal(repository.commonDir + L"\\config");
    if (reading.WorktreeConfig()) {
        reading.ReadFile(repository.gitDir + L"\\config.worktree", 0);
    }

    bool ignoresCase = false;
    config.ignoresCase = ParseBoolean(config.ignoreCase, &ignoresCase) && ignoresCase;
    if (config.attributesFile.IsSet()) {
        config.attributesPath = reading.PathOf(config.attributesFile, repository.workTree);
    } else if (!environment.xdgConfig.empty()) {
        config.attributesPath = environment.xdgConfig + L"\\git\\attributes";
    }
    config.readsSystemAttributes = !environment.noSystemAttributes;
    if (!environment.install.empty()) {
        config.systemAttributesPath = environment.install + L"\\etc\\gitattributes";
    }
    return config;
}

} // namespace eolwise::git
