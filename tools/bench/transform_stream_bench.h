#pragma once

#include "bench_support.h"

#include <string>

// The transform stream over 64 MiB of sample text (and a 4 KiB save), with trimming and the final
// line break on beside the same endings alone, beside the bare SIMD transform; in memory, from
// file to file and as a save's file steps in folder. Prints the figures with their ratios.
bool MeasureTransformStream(const std::string& folder, int repetitions, Figures& figures);
