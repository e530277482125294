#pragma once

#include "convert/line_ending_mode.h"
#include "convert/save_report.h"
#include "host/devstudio.h"

namespace eolwise {

// Runs on each save the host reports: rewrites the saved document's file with the line endings
// of mode, or, with followEditorConfig, with those that the file's .editorconfig rules give
// where they give one. savedDocument is the one the save event names; when it names none, the
// application's active document is taken. In Default mode without the rules the host is asked
// for nothing. Never throws: what the rewrite reports is shown to the user once it let go of the
// document and its lock, nothing about the rules ever is.
void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument, LineEndingMode mode,
                          bool followEditorConfig) noexcept;

// Shows what a save or a recovery reports, each message in a box with one OK button, in order.
void ShowSaveReport(const SaveReport& report) noexcept;

} // namespace eolwise
