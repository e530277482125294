#pragma once

// The second stage of a section's glob: its tokens compiled to the automaton that a run takes
// over a path.

#include "editorconfig/glob_automaton.h"
#include "editorconfig/glob_tokens.h"

#include <vector>

namespace eolwise::editorconfig {

class GlobCompiler {
public:
    // Compiles tokens into automaton, in place of what it held and in its memory.
    void Compile(const GlobTokens& tokens, GlobAutomaton* automaton);

private:
    // The alternatives not yet closed: where they fork, and where their ends start in ends_.
    struct Group {
        int fork = 0;
        size_t firstEnd = 0;
    };

    // Compiling's scratch, kept for the next glob.
    std::vector<Group> groups_;
    std::vector<int> ends_;
};

} // namespace eolwise::editorconfig
