#include "host_names.h"

#include <oleauto.h>

namespace devhost {

HRESULT FindMembers(const Member* begin, const Member* end, LPOLESTR* names, UINT count,
                    DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    for (const Member* member = begin; member != end; ++member) {
        if (names[0] != nullptr && lstrcmpiW(names[0], member->name) == 0) {
            ids[0] = member->id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT PutArgument(const DISPPARAMS* parameters, long* value, UINT* argumentError) {
    if (parameters == nullptr || parameters->cArgs != 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs == nullptr ||
        parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTFOUND;
    }
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &parameters->rgvarg[0], 0, VT_I4))) {
        if (argumentError != nullptr) {
            *argumentError = 0;
        }
        return DISP_E_TYPEMISMATCH;
    }
    *value = number.lVal;
    return S_OK;
}

} // namespace devhost
