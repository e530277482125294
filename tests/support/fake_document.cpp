/*
 * Hands out a document's path as a newly allocated BSTR that the caller must free, and counts each
 * call by slot.
 */
#include "fake_document.h"

namespace fakes {

const framework::InterfaceEntry<FakeDocument> FakeDocument::kInterfaces[] = {
    framework::Answer<eolwise::IGenericDocument, FakeDocument>(IID_IUnknown),
    framework::Answer<eolwise::IGenericDocument, FakeDocument>(IID_IDispatch),
    {},
};

HRESULT FakeDocument::Reserved7() {
    calls_.Count(7);
    return E_NOTIMPL;
}

HRESULT FakeDocument::get_FullName(BSTR* fullName) {
    calls_.Count(kFullName);
    if (fullName == nullptr) {
        return E_POINTER;
    }
    *fullName = nullptr;
    if (!nullName_) {
        *fullName = SysAllocStringLen(path_.data(), static_cast<UINT>(path_.size()));
        if (*fullName == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    // A failing result_ is returned even when a string was handed out, so a caller can meet both
    // together.
    return result_;
}

} // namespace fakes
