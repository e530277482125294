#pragma once

// The properties that a project's .editorconfig files give one file: the files from its folder
// up to the drive's root or the share (stopping at one that says root = true), their sections
// matched against the path, and each property's last value. Knows nothing of what the
// properties mean.

#include <string>
#include <vector>

namespace eolwise::editorconfig {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The EditorConfig version whose rules the lookup follows.
constexpr Version kEditorConfigVersion = {0, 17, 2};

// One property's final value, and the section that set it.
struct Property {
    std::string name;    // lowercased
    std::string value;   // UTF-8; lowercased for the keys whose values are case-insensitive
    std::wstring file;   // the config file that holds the section
    std::string section; // the section's name, as written between its brackets (UTF-8)
};

struct LookupOptions {
    std::wstring configName = L".editorconfig";
    // Asks for an older version's behaviour, as the reference core's -b does.
    Version version = kEditorConfigVersion;
};

enum class LookupStatus {
    Found,       // properties holds every property set (none is fine)
    NotAbsolute, // the path has no drive and separator, nor a share
};

// A line of a config file that is neither a section, a pair nor a comment. Such lines are
// skipped; the command-line tool reports the first.
struct InvalidLine {
    std::wstring file;
    int line = 0; // 1-based; 0 for none
};

struct LookupResult {
    LookupStatus status = LookupStatus::Found;
    // In the order the reference core prints them.
    std::vector<Property> properties;
    InvalidLine firstInvalid;
};

// Looks up the file at path (UTF-16, absolute; it need not exist), judged in its one full long
// form, so that every name of a file gets the same answer. The config files read are kept for
// the next lookup while they stay as they were, and so is a folder's lack of one. A config file
// that can't be read, or that would take the lookup past the bytes of config it reads, is
// skipped. Throws only std::bad_alloc.
LookupResult LookUp(const std::wstring& path, const LookupOptions& options = LookupOptions());

// The property of that name in result, or null.
const Property* FindProperty(const LookupResult& result, const char* name);

} // namespace eolwise::editorconfig
