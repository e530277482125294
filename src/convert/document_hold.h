#pragma once

// The document held open for reading and writing without sharing, from before its copy is made
// to the end of its rewrite: while it is held no other program can open, write or delete it, so
// the copy is its content until the end, and the rewrite goes into the very same file (through
// a link, into its target).

#include "framework/file.h"

#include <windows.h>

namespace eolwise {

enum class Hold {
    Held,
    InUse, // another program kept it open the whole wait
};

// Opens the document at path into document. Raises the file exception of the open for any
// other failure (a read-only file or volume, no such file).
Hold HoldDocument(framework::File& document, const char* path);

} // namespace eolwise
