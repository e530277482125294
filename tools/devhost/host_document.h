#pragma once

// A document open in the stand-in host; its FullName is the file's path.

#include "ref_counted.h"
#include "untyped_dispatch.h"

#include "host/devstudio.h"

#include <string>

namespace devhost {

class HostDocument final : public eolwise::IGenericDocument, public RefCounted {
public:
    explicit HostDocument(std::wstring path) : path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    DEVHOST_REFERENCES

    DEVHOST_UNTYPED_DISPATCH

    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) override;

    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace devhost
