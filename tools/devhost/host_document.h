#pragma once

// A document open in the stand-in host: the tests' fake document, reporting its calls. A text
// document also has the tab and indent sizes that the host's editor keeps per document, which
// are reached by name through IDispatch; a document opened as binary has neither.

#include "fake_document.h"

namespace devhost {

class HostDocument final : public fakes::FakeDocument {
public:
    enum class Kind { Text, Binary };

    // The sizes a document opens with, and those the host takes.
    static constexpr long kDefaultSize = 4;
    static constexpr long kLargestSize = 64;

    explicit HostDocument(std::wstring path, Kind kind = Kind::Text)
        : FakeDocument(std::move(path)), kind_(kind) {}

    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    Kind kind() const { return kind_; }
    long tabSize() const { return tabSize_; }
    long indentSize() const { return indentSize_; }

private:
    HRESULT Put(const char* name, long* size, DISPPARAMS* parameters, EXCEPINFO* exception,
                UINT* argumentError);

    Kind kind_;
    long tabSize_ = kDefaultSize;
    long indentSize_ = kDefaultSize;
};

} // namespace devhost
