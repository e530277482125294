#pragma once

#include "bench_support.h"

#include <cstdint>
#include <string>
#include <vector>

// The 4 KiB Unix save of text in a folder six levels into a project with .editorconfig files at
// three of them, with the rules followed (their lookup, then the rewrite, as the save glue runs
// them) and with the setting 0 (the rewrite alone); and the lookup of a file beside a hostile
// .editorconfig of 1 MiB, beside that save. Median of repetitions rounds, in turn.
bool MeasureEditorConfigSaves(const std::string& folder, const std::vector<unsigned char>& text,
                              std::uint32_t expectedSize, int repetitions, Figures& figures);
