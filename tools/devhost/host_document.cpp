#include "host_document.h"

#include "host_log.h"
#include "host_names.h"

#include <string>

namespace devhost {

namespace {

enum : DISPID { kTabSize = 1, kIndentSize = 2 };

const Member kTextMembers[] = {
    {L"TabSize", kTabSize},
    {L"IndentSize", kIndentSize},
};

// The host refuses a size it does not take by raising an automation exception.
HRESULT Refuse(EXCEPINFO* exception, const char* name) {
    if (exception != nullptr) {
        *exception = {};
        exception->scode = E_INVALIDARG;
        exception->bstrSource = SysAllocString(L"devhost");
        const std::wstring text = std::wstring(name, name + lstrlenA(name)) +
                                  L" takes a number from 1 to " +
                                  std::to_wstring(HostDocument::kLargestSize);
        exception->bstrDescription = SysAllocString(text.c_str());
    }
    return DISP_E_EXCEPTION;
}

} // namespace

HRESULT HostDocument::Reserved7() {
    Report("call: document slot 7 (not offered)");
    return FakeDocument::Reserved7();
}

HRESULT HostDocument::get_FullName(BSTR* fullName) {
    const HRESULT hr = FakeDocument::get_FullName(fullName);
    Report("call: FullName -> %s", Quote(Narrow(path().c_str())).c_str());
    return hr;
}

HRESULT HostDocument::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    const HRESULT hr = kind_ == Kind::Text ? FindMembers(kTextMembers, names, count, ids)
                                           : FindMembers(nullptr, nullptr, names, count, ids);
    Report("call: GetIDsOfNames(%s) on %s -> %s",
           Quote(Narrow(names != nullptr && count > 0 ? names[0] : nullptr)).c_str(),
           Quote(Narrow(path().c_str())).c_str(), HResultText(hr).c_str());
    return hr;
}

HRESULT HostDocument::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    long* const size = kind_ != Kind::Text     ? nullptr
                       : member == kTabSize    ? &tabSize_
                       : member == kIndentSize ? &indentSize_
                                               : nullptr;
    if (size == nullptr) {
        Report("call: Invoke(%ld) on %s -> %s", static_cast<long>(member),
               Quote(Narrow(path().c_str())).c_str(), HResultText(DISP_E_MEMBERNOTFOUND).c_str());
        return DISP_E_MEMBERNOTFOUND;
    }
    const char* const name = member == kTabSize ? "TabSize" : "IndentSize";
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        return Put(name, size, parameters, exception, argumentError);
    }
    if ((flags & DISPATCH_PROPERTYGET) == 0 || result == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = *size;
    return S_OK;
}

HRESULT HostDocument::Put(const char* name, long* size, DISPPARAMS* parameters,
                          EXCEPINFO* exception, UINT* argumentError) {
    long value = 0;
    const HRESULT given = PutArgument(parameters, &value, argumentError);
    HRESULT hr = given;
    if (SUCCEEDED(hr) && (value < 1 || value > kLargestSize)) {
        hr = Refuse(exception, name);
    }
    if (SUCCEEDED(hr)) {
        *size = value;
    }
    const std::string shown = SUCCEEDED(given) ? std::to_string(value) : std::string("?");
    Report("call: %s = %s on %s -> %s", name, shown.c_str(), Quote(Narrow(path().c_str())).c_str(),
           HResultText(hr).c_str());
    return hr;
}

} // namespace devhost
