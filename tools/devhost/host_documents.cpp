#include "host_documents.h"

#include "host_log.h"
#include "host_names.h"

#include "framework/result.h"

#include <oleauto.h>

namespace devhost {

namespace {

enum : DISPID { kCount = 1 };

const Member kMembers[] = {
    {L"Count", kCount},
    {L"Item", DISPID_VALUE},
};

} // namespace

const framework::InterfaceEntry<HostDocuments> HostDocuments::kInterfaces[] = {
    framework::Answer<IDispatch, HostDocuments>(IID_IUnknown),
    framework::Answer<IDispatch, HostDocuments>(IID_IDispatch),
    {},
};

HRESULT HostDocuments::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return FindMembers(kMembers, names, count, ids);
}

HRESULT HostDocuments::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                              VARIANT* result, EXCEPINFO*, UINT* argumentError) {
    if (result == nullptr || parameters == nullptr) {
        return E_POINTER;
    }
    VariantInit(result);
    if (member == DISPID_VALUE && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
        return Item(parameters, result, argumentError);
    }
    if (member != kCount || (flags & DISPATCH_PROPERTYGET) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    RETURN_HR_IF(DISP_E_BADPARAMCOUNT, parameters->cArgs != 0);
    result->vt = VT_I4;
    result->lVal = static_cast<long>(documents_.size());
    Report("call: Documents.Count -> %ld", result->lVal);
    return S_OK;
}

HRESULT HostDocuments::Item(DISPPARAMS* parameters, VARIANT* result, UINT* argumentError) {
    RETURN_HR_IF(DISP_E_BADPARAMCOUNT, parameters->cArgs != 1);
    VARIANT index;
    VariantInit(&index);
    if (FAILED(VariantChangeType(&index, &parameters->rgvarg[0], 0, VT_I4))) {
        if (argumentError != nullptr) {
            *argumentError = 0;
        }
        return DISP_E_TYPEMISMATCH;
    }
    if (index.lVal < 1 || static_cast<std::size_t>(index.lVal) > documents_.size()) {
        Report("call: Documents.Item(%ld) -> %s", index.lVal, HResultText(E_INVALIDARG).c_str());
        return E_INVALIDARG;
    }
    HostDocument* const document = documents_[static_cast<std::size_t>(index.lVal - 1)].Get();
    result->vt = VT_DISPATCH;
    result->pdispVal = document;
    document->AddRef();
    Report("call: Documents.Item(%ld) -> %s", index.lVal,
           Quote(Narrow(document->path().c_str())).c_str());
    return S_OK;
}

} // namespace devhost
