#pragma once

// Repository discovery: the work tree a document is in, found as Git finds it from a folder:
// the nearest ".git" above the document, a folder or a file that says "gitdir: PATH", stopping
// at the drive's root or the share. A document inside a Git folder itself (a bare repository, or
// ".git\COMMIT_EDITMSG") has no work tree and no rules.

#include <string>

namespace eolwise::git {

struct Repository {
    // All three absolute, with '\' between names and no separator at the end.
    std::wstring gitDir;    // the ".git" folder, or the one a "gitdir:" file names
    std::wstring commonDir; // where config, info\attributes and the objects live: the folder
                            // gitDir's "commondir" names (worktrees, submodules), or gitDir
    std::wstring workTree;  // the folder that holds ".git"
};

// The repository of the document at path (absolute, UTF-16; it need not exist); false where
// there is none, or where the ".git" found is neither a Git folder nor a file naming one (Git
// refuses to go on there). Throws only std::bad_alloc.
bool FindRepository(const std::wstring& path, Repository* repository);

} // namespace eolwise::git
