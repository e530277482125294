#pragma once

#include "bench_support.h"

#include <string>

// The peak rise of this process's working set during one Unix save of a 256 MiB CR LF text. For
// a process that has done nothing else before, so that no earlier peak hides the save's.
bool MeasureWorkingSetOfASave(const std::string& folder, Figures& figures);

// Unix saves of 1.5 GiB and 2.5 GiB CR LF texts in this 32-bit process, each checked by the
// length that its conversion must have.
bool MeasureLargeSaves(const std::string& folder, Figures& figures);
