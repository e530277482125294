#pragma once

// The add-in object, the module's one creatable class: the host connects it through IDSAddIn.

#include "host/devstudio.h"
#include "module/server_module.h"

#include "framework/com_object.h"

namespace eolwise {

class Commands;

class DSAddIn final : public framework::ComObject<DSAddIn, ModuleLifetime, IDSAddIn> {
public:
    static constexpr char kClassName[] = "DSAddIn";
    static const framework::InterfaceEntry<DSAddIn> kInterfaces[];

    HRESULT STDMETHODCALLTYPE OnConnection(IApplication* application, VARIANT_BOOL firstTime,
                                           long cookie, VARIANT_BOOL* connected) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection(VARIANT_BOOL lastTime) override;

private:
    // One reference from OnConnection to OnDisconnection; destroying the add-in leaves it alone,
    // since the host may still deliver events to its sinks.
    Commands* commands_ = nullptr;
    long cookie_ = 0;
};

// The class object's instance creator: a new add-in object asked for iid; on failure the object
// is gone again and *out is null.
HRESULT CreateDSAddIn(REFIID iid, void** out);

} // namespace eolwise
