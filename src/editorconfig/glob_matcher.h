#pragma once

// A section's glob matched against a path through its stages: the prefilter, the tokenizer,
// the compiler to the automaton and a run of it. One matcher serves a config's sections one
// after another, in the memory that the stages grew.

#include "editorconfig/glob_automaton.h"
#include "editorconfig/glob_compiler.h"
#include "editorconfig/glob_prefilter.h"
#include "editorconfig/glob_run.h"
#include "editorconfig/glob_tokens.h"

#include <string>
#include <string_view>

namespace eolwise::editorconfig {

class GlobMatcher {
public:
    // name: the section's name as written (UTF-8); relative: the file's path below the config
    // file's folder, as code points with '/' between names, and prefilter made of it.
    bool Matches(std::string_view name, std::u32string_view relative,
                 const GlobPrefilter& prefilter);

private:
    std::u32string ending_;
    GlobTokenizer tokenizer_;
    GlobTokens tokens_;
    GlobCompiler compiler_;
    GlobAutomaton automaton_;
    GlobRun run_;
};

// The automaton of name, compiled alone, for a glob to be matched against many paths.
GlobAutomaton CompileGlob(std::string_view name);

} // namespace eolwise::editorconfig
