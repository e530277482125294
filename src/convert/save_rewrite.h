#pragma once

#include "host/devstudio.h"

namespace eolwise {

// Runs on each save the host reports: rewrites the saved document's file with the line endings
// of CurrentMode. savedDocument is the one the save event names; when it names none, the
// application's active document is taken. In Default mode the host is asked for nothing. Never
// throws: failures are shown to the user.
void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument) noexcept;

} // namespace eolwise
