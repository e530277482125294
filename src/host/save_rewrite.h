#pragma once

#include "convert/line_ending_mode.h"
#include "host/devstudio.h"

namespace eolwise {

// Runs on each save the host reports: rewrites the saved document's file with the line endings
// of mode, or, with followEditorConfig, with those that the file's .editorconfig rules give
// where they give one. savedDocument is the one the save event names; when it names none, the
// application's active document is taken. In Default mode without the rules the host is asked
// for nothing. Never throws: failures of the rewrite are shown to the user, nothing about the
// rules ever is.
void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument, LineEndingMode mode,
                          bool followEditorConfig) noexcept;

} // namespace eolwise
