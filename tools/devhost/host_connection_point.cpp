/*
 * Keeps the sinks of one event interface as pairs of cookie and reference. Advise adds a pair and
 * hands out its cookie, Unadvise removes the pair with that cookie, and the header's Sinks hands
 * the remaining ones to whoever raises events.
 */
#include "host_connection_point.h"

#include "host_log.h"

#include <olectl.h>

namespace devhost {

HostConnectionPoint::HostConnectionPoint(IConnectionPointContainer* container, REFIID events,
                                         DWORD firstCookie, bool refuseAdvise)
    : container_(container), events_(events), name_(GuidName(events)), nextCookie_(firstCookie),
      refuseAdvise_(refuseAdvise) {}

const framework::InterfaceEntry<HostConnectionPoint> HostConnectionPoint::kInterfaces[] = {
    framework::Answer<IConnectionPoint, HostConnectionPoint>(IID_IUnknown),
    framework::Answer<IConnectionPoint, HostConnectionPoint>(IID_IConnectionPoint),
    {},
};

HRESULT HostConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = events_;
    return S_OK;
}

HRESULT HostConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = container_;
    // The caller receives a reference of its own, as COM requires of returned interfaces.
    container_->AddRef();
    return S_OK;
}

HRESULT HostConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    // The cookie is already 0 here, so either refusal below hands back 0 and uses up no number.
    if (refuseAdvise_) {
        Report("call: Advise(%s) -> CONNECT_E_CANNOTCONNECT", name_.c_str());
        return CONNECT_E_CANNOTCONNECT;
    }
    // Typed IUnknown but holding the sink's events_ pointer: Sinks casts it straight to that
    // interface, so storing the plain sink would break the cast.
    framework::ComPtr<IUnknown> events;
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(events.GetAddressOf())))) {
        Report("call: Advise(%s) -> CONNECT_E_CANNOTCONNECT (sink lacks it)", name_.c_str());
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    // A freed cookie is not handed out again: counting from 2001, the second sink gets 2002 even
    // if the first has gone.
    sinks_.emplace_back(*cookie, events);
    Report("call: Advise(%s) -> cookie %lu", name_.c_str(), static_cast<unsigned long>(*cookie));
    return S_OK;
}

HRESULT HostConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first == cookie) {
            // Erasing releases the sink and invalidates the iterator, so the loop must end here.
            sinks_.erase(it);
            Report("call: Unadvise(%s, cookie %lu) -> S_OK", name_.c_str(),
                   static_cast<unsigned long>(cookie));
            return S_OK;
        }
    }
    Report("call: Unadvise(%s, cookie %lu) -> CONNECT_E_NOCONNECTION", name_.c_str(),
           static_cast<unsigned long>(cookie));
    return CONNECT_E_NOCONNECTION;
}

HRESULT HostConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections != nullptr) {
        *connections = nullptr;
    }
    return E_NOTIMPL;
}

} // namespace devhost
