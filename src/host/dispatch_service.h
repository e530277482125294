#pragma once

// IDispatch for the add-in's dual objects, served from their class's type information. Derived
// names its holder with a static TypeInfo(); Interface is the dual interface it implements.

#include "host/type_info_holder.h"

#include <windows.h>
#include <oaidl.h>

namespace eolwise {

template <typename Derived, typename Interface> class DispatchService : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID locale, ITypeInfo** typeInfo) override {
        return Derived::TypeInfo().GetTypeInfo(locale, typeInfo);
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return Derived::TypeInfo().GetIDsOfNames(names, count, locale, ids);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return Derived::TypeInfo().Invoke(static_cast<Interface*>(this), member, locale, flags,
                                          parameters, result, exception, argumentError);
    }
};

} // namespace eolwise
