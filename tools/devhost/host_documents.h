#pragma once

// The application's Documents collection as the host hands it out: the documents open at that
// moment, reached by name through IDispatch (Count, and Item from 1).

#include "host_document.h"

#include "fake_object.h"

#include <vector>

namespace devhost {

class HostDocuments final : public framework::ComObject<HostDocuments, framework::NoLifetimeLock,
                                                        UntypedDispatch<IDispatch>> {
public:
    static const framework::InterfaceEntry<HostDocuments> kInterfaces[];

    explicit HostDocuments(std::vector<framework::ComPtr<HostDocument>> documents)
        : documents_(std::move(documents)) {}

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

private:
    HRESULT Item(DISPPARAMS* parameters, VARIANT* result, UINT* argumentError);

    std::vector<framework::ComPtr<HostDocument>> documents_;
};

} // namespace devhost
