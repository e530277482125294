#pragma once

// One creatable class of the module as the class table records it.

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace eolwise {

// Makes an instance of the class: (outer unknown, IID, out).
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);
// Makes the class object bound to an instance creator: (creator, IID, out).
using ClassObjectCreator = HRESULT (*)(InstanceCreator creator, REFIID iid, void** out);
// Writes (true) or removes (false) the class's registration.
using RegistrationRoutine = HRESULT (*)(bool doRegister);

struct ClassEntry {
    const CLSID* clsid;
    RegistrationRoutine registration;
    ClassObjectCreator createClassObject;
    InstanceCreator createInstance;
    // Null until the first request; holds one reference from then until the module stops.
    std::atomic<IUnknown*> classObject;
};

} // namespace eolwise
