#pragma once

#include "bench_support.h"

#include <string>

// The transform stream over 64 MiB of sample text, with trimming and the final line break on
// beside the same endings alone, beside the bare SIMD transform; in memory and from file to file
// in folder. Prints the figures with their ratios.
bool MeasureTransformStream(const std::string& folder, int repetitions, Figures& figures);
