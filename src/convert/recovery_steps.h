#pragma once

// What the recovery of a journal and that of an earlier note share: the write of the saved
// content back over a document, and the words that tell the user what became of it.

#include "convert/save_report.h"
#include "framework/file.h"

#include <cstdint>
#include <string>

namespace eolwise {

// Writes size bytes of from, from its start, over the document from its start, sets its length
// and makes it durable. Raises the file exception of either file; std::bad_alloc.
void RestoreSavedContent(framework::File& from, std::uint64_t size, framework::File& document);

// The document (as a message shows it) was put back.
void TellRestored(SaveReport& report, const std::string& document);

// The document was left alone for what (said after "and "); where holds the saved content.
void TellKept(SaveReport& report, const std::string& document, const char* what,
              const std::string& where);

// The saved content that the note named could not be found.
void TellNotFound(SaveReport& report, const std::string& document, const std::string& copy);

} // namespace eolwise
