#include "host/application_events.h"

#include "convert/save_rewrite.h"
#include "host/commands.h"

namespace eolwise {

HRESULT ApplicationEvents::DocumentSave(IDispatch* document) {
    MANAGE_MODULE_STATE();
    if (owner() != nullptr) {
        RewriteSavedDocument(owner()->application(), document);
    }
    return S_OK;
}

} // namespace eolwise
