#pragma once

#include "bench_support.h"

#include <cstdint>
#include <string>
#include <vector>

// The 4 KiB save of text in a folder six levels into a Git repository with .gitattributes at
// three of them, with Git's rules followed (the rules' lookup, then the rewrite, as the save glue
// runs them) and with the setting 0 (the .editorconfig lookup alone, then the rewrite); and the
// lookup beside a hostile attributes file and config. Median of repetitions rounds, in turn.
bool MeasureGitSaves(const std::string& folder, const std::vector<unsigned char>& text,
                     std::uint32_t expectedSize, int repetitions, Figures& figures);
