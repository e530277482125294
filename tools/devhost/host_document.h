#pragma once

// A document open in the stand-in host: the tests' fake document, reporting its calls.

#include "fake_document.h"

namespace devhost {

class HostDocument final : public fakes::FakeDocument {
public:
    using FakeDocument::FakeDocument;

    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) override;
};

} // namespace devhost
