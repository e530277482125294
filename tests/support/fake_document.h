#pragma once

// A document as the host hands it out, for the tests and the stand-in host: its FullName is a
// path, or fails, or gives no string at all.

#include "fake_object.h"

#include "host/devstudio.h"

#include <string>

namespace fakes {

// The generic document's slot that the add-in calls.
constexpr int kFullName = 8;

class FakeDocument : public FakeObject<FakeDocument, UntypedDispatch<eolwise::IGenericDocument>> {
public:
    static const framework::InterfaceEntry<FakeDocument> kInterfaces[];

    // fullNameResult is what FullName returns; with nullName it gives no string.
    explicit FakeDocument(std::wstring path, HRESULT fullNameResult = S_OK, bool nullName = false)
        : path_(std::move(path)), result_(fullNameResult), nullName_(nullName) {}
    explicit FakeDocument(const std::string& path, HRESULT fullNameResult = S_OK,
                          bool nullName = false)
        : FakeDocument(std::wstring(path.begin(), path.end()), fullNameResult, nullName) {}
    virtual ~FakeDocument() = default;

    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) override;

    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    HRESULT result_;
    bool nullName_;
};

} // namespace fakes
