#pragma once

#include "convert/line_ending_mode.h"
#include "host/devstudio.h"

namespace eolwise {

// Runs on each save the host reports: rewrites the saved document's file with the line endings
// of mode. savedDocument is the one the save event names; when it names none, the
// application's active document is taken. In Default mode the host is asked for nothing. Never
// throws: failures are shown to the user.
void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument,
                          LineEndingMode mode) noexcept;

} // namespace eolwise
