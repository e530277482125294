#pragma once

// The module's creatable classes, ended by an entry whose CLSID is null.

#include "module/class_entry.h"

namespace eolwise {

extern ClassEntry ClassTable[];

// The add-in class's registration: its ProgIDs and class key.
HRESULT DSAddInRegistration(bool doRegister);

// The add-in class's instance creator: refuses aggregation, else makes an add-in object.
HRESULT CreateDSAddInInstance(IUnknown* outer, REFIID iid, void** out);

} // namespace eolwise
