#pragma once

// What Git's checkout on Windows would give a file's line endings, from its attributes (text,
// eol, and the older crlf where text says nothing) and the config's core.autocrlf and core.eol.
// Knows nothing of the add-in's modes.

#include <string>
#include <vector>

namespace eolwise::git {

enum class GitEndings {
    NothingToSay, // no repository, or no attribute and core.autocrlf false or unset
    AsSaved,      // -text, binary, -crlf
    CrLf,
    Lf,
};

// One attribute or config line that took part, in the order they decided: first what made the
// file text or not, then what chose the ending.
struct GitReason {
    std::string rule;  // as Git spells it: "text=auto", "-text", "eol=crlf", "core.autocrlf=true"
    std::wstring file; // where it is set; empty for Git's own default ("core.eol=native")
    int line = 0;      // 1-based; 0 for a default
};

struct GitDecision {
    GitEndings endings = GitEndings::NothingToSay;
    // text=auto, or core.autocrlf without a text attribute: endings hold only for content that
    // is text by Git's rule (text_content.h); other content is left as saved.
    bool judgeContent = false;
    std::vector<GitReason> reasons;
};

// The decision for the file at path (absolute, UTF-16; it need not exist). Throws only
// std::bad_alloc.
GitDecision DecideEndings(const std::wstring& path);

} // namespace eolwise::git
