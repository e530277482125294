#pragma once

// IDispatch for the add-in's dual objects, served from the type information of the dual
// interface iid, one holder per class. The object answers IUnknown, IDispatch and iid, all with
// the one pointer of its Interface.

#include "host/type_info_holder.h"

#include "framework/com_object.h"

#include <windows.h>
#include <oaidl.h>

namespace eolwise {

template <typename Derived, typename Interface, const IID& iid>
class DispatchService : public Interface {
public:
    static const framework::InterfaceEntry<Derived> kInterfaces[];

    static TypeInfoHolder& TypeInfo() {
        static TypeInfoHolder holder(iid);
        return holder;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID locale, ITypeInfo** typeInfo) override {
        return TypeInfo().GetTypeInfo(locale, typeInfo);
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return TypeInfo().GetIDsOfNames(names, count, locale, ids);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return TypeInfo().Invoke(static_cast<Interface*>(this), member, locale, flags, parameters,
                                 result, exception, argumentError);
    }
};

template <typename Derived, typename Interface, const IID& iid>
const framework::InterfaceEntry<Derived> DispatchService<Derived, Interface, iid>::kInterfaces[] = {
    framework::Answer<Interface, Derived>(IID_IUnknown),
    framework::Answer<Interface, Derived>(IID_IDispatch),
    framework::Answer<Interface, Derived>(iid),
    {},
};

} // namespace eolwise
