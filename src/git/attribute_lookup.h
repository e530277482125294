#pragma once

// The attributes that Git's attribute files give one path of a work tree, as Git reads them:
// <common dir>\info\attributes first, then the .gitattributes from the path's folder up to the
// work tree's top (nearer first), then the user's file (core.attributesFile), then the system's.
// Each attribute is answered by the first of them that speaks of it (within a file, by its last
// line and last word), macros expanded, and the answer names the file and line that gave it.
// Knows nothing of what the attributes mean.

#include "git/repository.h"
#include "git/repository_config.h"

#include <string>
#include <vector>

namespace eolwise::git {

enum class AttributeState {
    Unspecified, // no line speaks of it, or the deciding one says "!name"
    Set,         // "name"
    Unset,       // "-name"
    Value,       // "name=value"
};

struct AttributeValue {
    AttributeState state = AttributeState::Unspecified;
    std::string value; // for Value: the bytes after '=' (UTF-8 as the file has them)
    std::wstring file; // the attributes file of the deciding line; empty where none decided
    int line = 0;      // 1-based; 0 where no line decided
};

struct Attribute {
    std::string name;
    AttributeValue value;
};

// Where a repository's attributes are read from, as its discovery and config found them. Any
// name may be empty: that file is not read.
struct AttributeFiles {
    std::wstring workTree;   // the work tree's top, absolute
    std::wstring info;       // <common dir>\info\attributes
    std::wstring user;       // core.attributesFile resolved, or its default
    std::wstring system;     // the system's gitattributes; empty under GIT_ATTR_NOSYSTEM
    bool ignoreCase = false; // core.ignorecase: patterns match without regard to case
};

// The files repository's discovery and its config name.
AttributeFiles AttributeFilesOf(const Repository& repository, const RepositoryConfig& config);

// The attributes named (as Git spells them: case matters) for path, in the order asked. path is
// absolute, with '\' or '/' between names; the file need not exist. folder says that path names
// a folder, which only a pattern with a trailing '/' asks for. A path outside the work tree
// gets every attribute unspecified. An attribute a macro gave names the line that set the
// macro. Throws only std::bad_alloc.
std::vector<AttributeValue> LookUpAttributes(const AttributeFiles& files, const std::wstring& path,
                                             const std::vector<std::string>& names,
                                             bool folder = false);

struct AllAttributes {
    // Every attribute whose state is not Unspecified, in the order of names.
    std::vector<Attribute> attributes;
    // Every attribute name the files read for path mention, in the order Git meets them
    // (its built-in macro's first); a program that lists several paths as Git does keeps the
    // order of the first mention over all of them.
    std::vector<std::string> names;
};

AllAttributes LookUpAllAttributes(const AttributeFiles& files, const std::wstring& path,
                                  bool folder = false);

} // namespace eolwise::git
