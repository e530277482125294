#pragma once

// Where saves keep what tells of an interrupted one: their journals in the add-in's own folder,
// and, in the add-in's own key, the pointers to journals beside their documents and the note of
// versions before journals.

#include "convert/journal_place.h"
#include "framework/registry_value.h"
#include "product_names.h"

namespace eolwise {

inline framework::RegistryValue RewriteNoteValue() {
    return {HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, EOLWISE_REWRITE_NOTE_VALUE};
}

inline const JournalPlace& RewriteJournalPlace() {
    // Nothing to allocate: the host may call with no memory to spare.
    static const JournalPlace place = {HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY,
                                       EOLWISE_REWRITE_NOTE_VALUE, std::string()};
    return place;
}

} // namespace eolwise
