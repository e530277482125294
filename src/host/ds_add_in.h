#pragma once

// The add-in object, the module's one creatable class: the host connects it through IDSAddIn.

#include "host/devstudio.h"

namespace eolwise {

class Commands;

class DSAddIn final : public IDSAddIn {
public:
    DSAddIn();
    ~DSAddIn();
    DSAddIn(const DSAddIn&) = delete;
    DSAddIn& operator=(const DSAddIn&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnConnection(IApplication* application, VARIANT_BOOL firstTime,
                                           long cookie, VARIANT_BOOL* connected) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection(VARIANT_BOOL lastTime) override;

private:
    LONG references_ = 0;
    // One reference from OnConnection to OnDisconnection; destroying the add-in leaves it alone,
    // since the host may still deliver events to its sinks.
    Commands* commands_ = nullptr;
    long cookie_ = 0;
};

// The class object's instance creator: a new add-in object asked for iid; on failure the object
// is gone again and *out is null.
HRESULT CreateDSAddIn(REFIID iid, void** out);

} // namespace eolwise
