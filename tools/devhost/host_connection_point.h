#pragma once

// One event source of the host: sinks advised to it receive its events until unadvised.

#include "framework/com_object.h"

#include <ocidl.h>

#include <string>
#include <utility>
#include <vector>

namespace devhost {

class HostConnectionPoint final
    : public framework::ComObject<HostConnectionPoint, framework::NoLifetimeLock,
                                  IConnectionPoint> {
public:
    static const framework::InterfaceEntry<HostConnectionPoint> kInterfaces[];

    // Cookies of this point count up from firstCookie; the container is not referenced, it
    // owns the point.
    HostConnectionPoint(IConnectionPointContainer* container, REFIID events, DWORD firstCookie,
                        bool refuseAdvise);

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

    // The sinks now advised, as the events interface they were asked for.
    template <typename Events> std::vector<framework::ComPtr<Events>> Sinks() const {
        std::vector<framework::ComPtr<Events>> sinks;
        for (const auto& entry : sinks_) {
            sinks.emplace_back(static_cast<Events*>(entry.second.Get()));
        }
        return sinks;
    }
    std::size_t SinkCount() const { return sinks_.size(); }
    // The host letting go of whatever is still advised.
    void DropSinks() { sinks_.clear(); }

private:
    IConnectionPointContainer* container_;
    IID events_;
    std::string name_;
    DWORD nextCookie_;
    bool refuseAdvise_;
    std::vector<std::pair<DWORD, framework::ComPtr<IUnknown>>> sinks_;
};

} // namespace devhost
