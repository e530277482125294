#pragma once

// The last stage of a section's glob: a run of its automaton over one path. The run holds all
// that matching writes, so that the automaton stays as compiled and serves any number of runs;
// one run serves one thread, glob after glob, in the memory it grew.

#include "editorconfig/glob_automaton.h"

#include <string_view>
#include <utility>
#include <vector>

namespace eolwise::editorconfig {

class GlobRun {
public:
    // relative: the file's path below the config file's folder, as code points with '/'
    // between names.
    bool Matches(const GlobAutomaton& glob, std::u32string_view relative);

private:
    using Word = GlobAutomaton::Word;

    const Word* CharacterMask(const GlobAutomaton& glob, char32_t c);
    size_t NumberEnd(std::u32string_view text, size_t start, const GlobNumberRange& range) const;

    // The states now and next, the masks of the path's characters made as they are met (and
    // one for a step alone), the runs of digits, and the states that number ranges enter later.
    std::vector<Word> now_;
    std::vector<Word> next_;
    std::vector<Word> masks_;
    std::vector<int> asciiMask_;
    std::vector<std::pair<char32_t, int>> otherMasks_;
    std::vector<Word> passing_;
    std::vector<size_t> digitsEnd_;
    std::vector<std::pair<size_t, int>> later_;
};

} // namespace eolwise::editorconfig
