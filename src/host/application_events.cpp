#include "host/application_events.h"

#include "host/commands.h"
#include "host/document_indentation.h"
#include "host/save_rewrite.h"
#include "settings/editorconfig_setting.h"
#include "settings/mode_setting.h"

namespace eolwise {

HRESULT ApplicationEvents::DocumentSave(IDispatch* document) {
    MANAGE_MODULE_STATE();
    // Null once Commands has detached; a late save event then does nothing.
    if (owner() != nullptr) {
        RewriteSavedDocument(owner()->application(), document, CurrentMode, FollowEditorConfig);
    }
    return S_OK;
}

HRESULT ApplicationEvents::DocumentOpen(IDispatch* document) {
    MANAGE_MODULE_STATE();
    if (FollowEditorConfig) {
        ApplyIndentation(document);
    }
    return S_OK;
}

} // namespace eolwise
