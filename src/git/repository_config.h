#pragma once

// The config keys that decide a file's line endings, read as Git for Windows reads them: the
// system files (%PROGRAMDATA%\Git\config, then etc\gitconfig under Git for Windows' InstallPath),
// the global ones (%XDG_CONFIG_HOME%\git\config, then %HOME%\.gitconfig), then the repository's
// own <commonDir>\config and, where extensions.worktreeConfig says so, <gitDir>\config.worktree;
// a later file wins, and so does a later line. include.path and includeIf "gitdir:" /
// "gitdir/i:" are followed where they stand, ten deep at most. GIT_CONFIG_NOSYSTEM leaves the
// system files out; GIT_ATTR_NOSYSTEM the system attributes. %HOME% is %USERPROFILE% where it is
// unset, %XDG_CONFIG_HOME% %HOME%\.config. A path rooted with '\' or '/' is on the work tree's
// drive, as it is for Git run there.

#include "git/config_value.h"
#include "git/repository.h"

#include <string>

namespace eolwise::git {

struct RepositoryConfig {
    ConfigValue autoCrlf;       // core.autocrlf
    ConfigValue eol;            // core.eol
    ConfigValue attributesFile; // core.attributesFile, as written
    ConfigValue ignoreCase;     // core.ignorecase

    // core.ignorecase as a boolean: false where unset or not a boolean.
    bool ignoresCase = false;
    // The user's attributes file: core.attributesFile as Git for Windows resolves it (~/ from
    // %HOME%, relative to the work tree's top, rooted on the work tree's drive), or
    // %XDG_CONFIG_HOME%\git\attributes where it is unset; empty where no such name can be made.
    std::wstring attributesPath;
    // Whether the system attributes file is read (GIT_ATTR_NOSYSTEM unset or false), and its
    // name: etc\gitattributes under Git for Windows' InstallPath; empty where Git for Windows
    // is not installed.
    bool readsSystemAttributes = true;
    std::wstring systemAttributesPath;
};

// The config of repository. A file that can't be read is left out, as are lines Git would
// refuse (Git stops there; the keys before them stand). Throws only std::bad_alloc.
RepositoryConfig ReadRepositoryConfig(const Repository& repository);

} // namespace eolwise::git
