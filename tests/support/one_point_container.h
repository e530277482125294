#pragma once

// The connection-point container of a host object with one event source: the point for the
// events it serves, CONNECT_E_NOCONNECTION for any other.

#include "framework/com_object.h"

#include <ocidl.h>
#include <olectl.h>

class OnePointContainer : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (points != nullptr) {
            *points = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (point == nullptr) {
            return E_POINTER;
        }
        *point = nullptr;
        if (point_ == nullptr || !IsEqualIID(iid, events_)) {
            return CONNECT_E_NOCONNECTION;
        }
        return point_.CopyTo(point);
    }

protected:
    void SetPoint(REFIID events, IConnectionPoint* point) {
        events_ = events;
        point_ = point;
    }

private:
    IID events_ = IID_NULL;
    framework::ComPtr<IConnectionPoint> point_;
};
