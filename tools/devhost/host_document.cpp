#include "host_document.h"

#include "host_log.h"

namespace devhost {

HRESULT HostDocument::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<eolwise::IGenericDocument*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT HostDocument::Reserved7() {
    Report("call: document slot 7 (not offered)");
    return E_NOTIMPL;
}

HRESULT HostDocument::get_FullName(BSTR* fullName) {
    if (fullName == nullptr) {
        return E_POINTER;
    }
    *fullName = SysAllocStringLen(path_.data(), static_cast<UINT>(path_.size()));
    Report("call: FullName -> %s", Quote(Narrow(path_.c_str())).c_str());
    return *fullName != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace devhost
