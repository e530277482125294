#include "git/endings_decision.h"

#include "git/attribute_lookup.h"
#include "git/cache_hold.h"
#include "git/file_text.h"
#include "git/path_names.h"
#include "git/repository.h"
#include "git/repository_config.h"

#include <map>

namespace eolwise::git {
namespace {

// Git's own names for what a file's attributes make of it.
enum class Action {
    Undefined, // no attribute speaks
    Binary,
    Text,      // text: the config picks the ending
    TextInput, // text, LF
    TextCrLf,  // text, CR LF
    Auto,      // judged by content; the config picks the ending
    AutoInput, // judged by content, LF
    AutoCrLf,  // judged by content, CR LF
};

GitReason ReasonOf(const char* name, const AttributeValue& value) {
    GitReason reason;
    switch (value.state) {
    case AttributeState::Set:
        reason.rule = name;
        break;
    case AttributeState::Unset:
        reason.rule = std::string("-") + name;
        break;
    case AttributeState::Value:
        reason.rule = std::string(name) + "=" + value.value;
        break;
    case AttributeState::Unspecified:
        reason.rule = std::string("!") + name;
        break;
    }
    reason.file = value.file;
    reason.line = value.line;
    return reason;
}

GitReason ReasonOf(const char* key, const ConfigValue& value) {
    GitReason reason;
    reason.rule = std::string(key) + (value.bare ? std::string() : "=" + value.value);
    reason.file = value.file;
    reason.line = value.line;
    return reason;
}

// text, or the older crlf, as Git reads either.
Action ActionOf(const AttributeValue& value) {
    switch (value.state) {
    case AttributeState::Set:
        return Action::Text;
    case AttributeState::Unset:
        return Action::Binary;
    case AttributeState::Value:
        return value.value == "input"  ? Action::TextInput
               : value.value == "auto" ? Action::Auto
                                       : Action::Undefined;
    case AttributeState::Unspecified:
        break;
    }
    return Action::Undefined;
}

enum class AutoCrLf { False, True, Input };

AutoCrLf AutoCrLfOf(const ConfigValue& value) {
    if (!value.bare && value.value.size() == 5) {
        std::string lower = value.value;
        for (char& c : lower) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        if (lower == "input") {
            return AutoCrLf::Input;
        }
    }
    bool on = false;
    return ParseBoolean(value, &on) && on ? AutoCrLf::True : AutoCrLf::False;
}

bool IsWord(const std::string& value, const char* word) {
    size_t at = 0;
    for (; word[at] != '\0'; ++at) {
        const char c = at < value.size() ? value[at] : '\0';
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != word[at]) {
            return false;
        }
    }
    return at == value.size();
}

// The ending text takes where no attribute names one: core.autocrlf, then core.eol (native, and
// unset, are CR LF on Windows).
GitEndings ConfigEnding(const RepositoryConfig& config, std::vector<GitReason>* reasons) {
    const AutoCrLf autoCrLf = AutoCrLfOf(config.autoCrlf);
    if (autoCrLf != AutoCrLf::False) {
        reasons->push_back(ReasonOf("core.autocrlf", config.autoCrlf));
        return autoCrLf == AutoCrLf::True ? GitEndings::CrLf : GitEndings::Lf;
    }
    if (config.eol.IsSet() && !config.eol.bare) {
        if (IsWord(config.eol.value, "lf")) {
            reasons->push_back(ReasonOf("core.eol", config.eol));
            return GitEndings::Lf;
        }
        if (IsWord(config.eol.value, "crlf") || IsWord(config.eol.value, "native")) {
            reasons->push_back(ReasonOf("core.eol", config.eol));
            return GitEndings::CrLf;
        }
    }
    GitReason native;
    native.rule = "core.eol=native";
    reasons->push_back(native);
    return GitEndings::CrLf;
}

// The attribute files Git reads for path, in its order: the same list the lookup reads.
std::vector<std::wstring> AttributeFileNames(const AttributeFiles& files,
                                             const std::wstring& path) {
    std::vector<std::wstring> names;
    if (!files.info.empty()) {
        names.push_back(files.info);
    }
    for (std::wstring folder = FolderOf(path); folder.size() >= files.workTree.size();
         folder = FolderOf(folder)) {
        names.push_back(folder + L"\\.gitattributes");
        if (folder.size() == files.workTree.size()) {
            break;
        }
    }
    for (const std::wstring* name : {&files.user, &files.system}) {
        if (!name->empty()) {
            names.push_back(*name);
        }
    }
    return names;
}

// The text, crlf and eol attributes a lookup gave a path, kept while the files it read (or, for
// those missing, the folders above them) keep their stamps.
struct KeptAttributes {
    AttributeFiles files;
    std::vector<Presence> presences;
    std::vector<AttributeValue> values;
};

constexpr size_t kMostKeptPaths = 256;

bool SameFiles(const AttributeFiles& a, const AttributeFiles& b) {
    return a.workTree == b.workTree && a.info == b.info && a.user == b.user &&
           a.system == b.system && a.ignoreCase == b.ignoreCase;
}

// Whether every file still stands; one whose watched folder moved (the document's own, at a
// save that makes a file beside it) but that is still missing still does.
bool StillStand(std::vector<Presence>& presences) {
    for (Presence& presence : presences) {
        if (presence.Stands()) {
            continue;
        }
        if (presence.exists) {
            return false;
        }
        Presence now = PresenceOf(presence.name);
        if (now.exists || !now.stamp.exists || MayChangeUnseen(now.stamp)) {
            return false;
        }
        presence = std::move(now);
    }
    return true;
}

std::vector<AttributeValue> EndingAttributes(const AttributeFiles& files,
                                             const std::wstring& path) {
    const CacheHold hold;
    static std::map<std::wstring, KeptAttributes> kept;
    const auto found = kept.find(path);
    if (found != kept.end() && SameFiles(found->second.files, files) &&
        StillStand(found->second.presences)) {
        return found->second.values;
    }
    KeptAttributes fresh;
    fresh.files = files;
    bool keep = true;
    for (const std::wstring& name : AttributeFileNames(files, path)) {
        fresh.presences.push_back(PresenceOf(name));
        keep = keep && fresh.presences.back().stamp.exists &&
               !MayChangeUnseen(fresh.presences.back().stamp);
    }
    fresh.values = LookUpAttributes(files, path, {"text", "crlf", "eol"});
    if (!keep) {
        kept.erase(path);
        return fresh.values;
    }
    if (kept.size() >= kMostKeptPaths) {
        kept.clear();
    }
    return (kept[path] = std::move(fresh)).values;
}

} // namespace

GitDecision DecideEndings(const std::wstring& path) {
    // One decision's look at the disk is one moment's: each name is stamped once in it.
    const CacheHold hold;
    const StampScope scope;
    GitDecision decision;
    Repository repository;
    if (!FindRepository(path, &repository)) {
        return decision;
    }
    const RepositoryConfig config = ReadRepositoryConfig(repository);
    const AttributeFiles files = AttributeFilesOf(repository, config);
    const std::vector<AttributeValue> found = EndingAttributes(files, NormalPath(path));
    const AttributeValue& text = found[0];
    const AttributeValue& crlf = found[1];
    const AttributeValue& eol = found[2];

    Action action = ActionOf(text);
    if (action != Action::Undefined) {
        decision.reasons.push_back(ReasonOf("text", text));
    } else {
        action = ActionOf(crlf);
        if (action != Action::Undefined) {
            decision.reasons.push_back(ReasonOf("crlf", crlf));
        }
    }
    if (action == Action::Binary) {
        decision.endings = GitEndings::AsSaved;
        return decision;
    }
    const bool eolLf = eol.state == AttributeState::Value && eol.value == "lf";
    const bool eolCrLf = eol.state == AttributeState::Value && eol.value == "crlf";
    if (eolLf || eolCrLf) {
        decision.reasons.push_back(ReasonOf("eol", eol));
        action = action == Action::Auto ? (eolLf ? Action::AutoInput : Action::AutoCrLf)
                                        : (eolLf ? Action::TextInput : Action::TextCrLf);
    }
    if (action == Action::Undefined) {
        const AutoCrLf autoCrLf = AutoCrLfOf(config.autoCrlf);
        if (autoCrLf == AutoCrLf::False) {
            return decision;
        }
        decision.reasons.push_back(ReasonOf("core.autocrlf", config.autoCrlf));
        action = autoCrLf == AutoCrLf::True ? Action::AutoCrLf : Action::AutoInput;
    }
    decision.judgeContent =
        action == Action::Auto || action == Action::AutoInput || action == Action::AutoCrLf;
    switch (action) {
    case Action::TextInput:
    case Action::AutoInput:
        decision.endings = GitEndings::Lf;
        break;
    case Action::TextCrLf:
    case Action::AutoCrLf:
        decision.endings = GitEndings::CrLf;
        break;
    default:
        decision.endings = ConfigEnding(config, &decision.reasons);
        break;
    }
    return decision;
}

} // namespace eolwise::git
