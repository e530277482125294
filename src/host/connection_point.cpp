/*
 * Subscribes a sink to a COM source and ends that subscription, looking up the connection point
 * each time instead of keeping a reference to it. Unadvise needs the same source and events as
 * Advise, since the cookie belongs to that point.
 */
#include "host/connection_point.h"

#include "framework/owners.h"
#include "framework/result.h"

#include <ocidl.h>

namespace eolwise {

namespace {

HRESULT FindPoint(IUnknown* source, REFIID events, IConnectionPoint** point) {
    framework::ComPtr<IConnectionPointContainer> container;
    RETURN_IF_FAILED(source->QueryInterface(IID_PPV_ARGS(&container)));
    RETURN_HR_IF(E_NOINTERFACE, container == nullptr);
    RETURN_IF_FAILED(container->FindConnectionPoint(events, point));
    return *point != nullptr ? S_OK : E_NOINTERFACE;
}

} // namespace

void Subscription::Advise(IUnknown* source, REFIID events, IUnknown* sink) {
    framework::ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(FindPoint(source, events, &point))) {
        live_ = SUCCEEDED(point->Advise(sink, &cookie_));
    }
}

void Subscription::Unadvise(IUnknown* source, REFIID events) {
    if (!live_) {
        return;
    }
    // Cleared before the lookup, so a second call does nothing even if this one fails.
    live_ = false;
    framework::ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(FindPoint(source, events, &point))) {
        point->Unadvise(cookie_);
    }
}

} // namespace eolwise
