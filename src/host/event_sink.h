#pragma once

// What the add-in's two event sinks share: the COM object with the dispatch service of its
// events interface, a pointer back to the Commands object that made it, and its subscription.

#include "host/connection_point.h"
#include "host/dispatch_service.h"
#include "module/server_module.h"

#include "framework/com_object.h"
#include "framework/module_state.h"

namespace eolwise {

class Commands;

template <typename Derived, typename Events>
class EventSink : public framework::ComObject<Derived, ModuleLifetime,
                                              DispatchService<Derived, Events, __uuidof(Events)>> {
public:
    // The owner holds no reference; it is cleared when the owner detaches.
    void SetOwner(Commands* owner) { owner_ = owner; }
    Subscription& subscription() { return subscription_; }

protected:
    // An event the add-in ignores: like every handler, it makes the module's state current.
    static HRESULT Ignore() {
        MANAGE_MODULE_STATE();
        return S_OK;
    }

    Commands* owner() const { return owner_; }

private:
    Commands* owner_ = nullptr;
    Subscription subscription_;
};

} // namespace eolwise
