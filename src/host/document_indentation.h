#pragma once

// The tab and indent sizes that a project's .editorconfig files give an open text document, set
// on the document through its dispatch interface by name: TabSize from tab_width (or from
// indent_size where tab_width is unset), IndentSize from indent_size (tab meaning tab_width).
// A document or host without those names, a value that is no positive number, a value the host
// refuses or any other failure leaves that size as it was. Nothing is ever shown.

#include "host/devstudio.h"

namespace eolwise {

// The document the host has just opened.
void ApplyIndentation(IDispatch* document) noexcept;

// Every document in the application's Documents collection, for those open before the add-in
// was connected.
void ApplyIndentationToOpenDocuments(IApplication* application) noexcept;

} // namespace eolwise
