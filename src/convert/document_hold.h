#pragma once

// The document held open for reading and writing without sharing, from before its copy is made
// to the end of its rewrite: while it is held no other program can open, write or delete it, so
// the copy is its content until the end, and the rewrite goes into the very same file (through
// a link, into its target).

#include "convert/step_result.h"
#include "framework/file.h"

#include <windows.h>

namespace eolwise {

// Opens the document at path into document. Fails with the open's error: that of a document in
// use where another program kept it open the whole wait, else another (a read-only file or
// volume, no such file).
StepResult HoldDocument(framework::File& document, const char* path);

// Whether the hold failed because another program had the document open.
bool InUse(const StepResult& hold);

} // namespace eolwise
