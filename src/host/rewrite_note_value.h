#pragma once

// Where a rewrite keeps its note while it runs: beside the mode, in the add-in's own key.

#include "framework/registry_value.h"
#include "product_names.h"

namespace eolwise {

inline framework::RegistryValue RewriteNoteValue() {
    return {HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, EOLWISE_REWRITE_NOTE_VALUE};
}

} // namespace eolwise
