#include "host/document_indentation.h"

#include "editorconfig/property_lookup.h"
#include "framework/owners.h"
#include "framework/result.h"

#include <climits>
#include <new>
#include <string>

namespace eolwise {

namespace {

class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&value_); }
    ~OwnedVariant() { VariantClear(&value_); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;

    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
};

// The sizes to set; 0 leaves a size as it is.
struct Indentation {
    long tabSize = 0;
    long indentSize = 0;
};

bool MemberId(IDispatch* object, const wchar_t* name, DISPID* id) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    *id = DISPID_UNKNOWN;
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id));
}

HRESULT Call(IDispatch* object, DISPID id, WORD flags, DISPPARAMS* parameters, VARIANT* result) {
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, parameters, result,
                                      &exception, &argumentError);
    // A host that raises an exception hands its texts to the caller.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

// The property of that name, as type.
HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARTYPE type, VARIANT* value) {
    DISPID id = DISPID_UNKNOWN;
    RETURN_HR_IF(DISP_E_UNKNOWNNAME, !MemberId(object, name, &id));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    RETURN_IF_FAILED(Call(object, id, DISPATCH_PROPERTYGET, &none, value));
    return VariantChangeType(value, value, 0, type);
}

void PutSize(IDispatch* document, DISPID id, long size) {
    OwnedVariant value;
    value.get()->vt = VT_I4;
    value.get()->lVal = size;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {value.get(), &named, 1, 1};
    Call(document, id, DISPATCH_PROPERTYPUT, &parameters, nullptr);
}

bool IsUnset(const std::string& value) {
    static constexpr char kUnset[] = "unset";
    if (value.size() != sizeof(kUnset) - 1) {
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kUnset[i]) {
            return false;
        }
    }
    return true;
}

// A positive decimal number that a long holds, else 0.
long PositiveNumber(const editorconfig::Property* property) {
    if (property == nullptr || property->value.empty()) {
        return 0;
    }
    long number = 0;
    for (const char c : property->value) {
        if (c < '0' || c > '9' || number > (LONG_MAX - (c - '0')) / 10) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// The lookup already gives tab_width the indent_size where it is missing, and indent_size = tab
// the tab_width; an explicit tab_width = unset still leaves the tab size to indent_size.
Indentation IndentationFor(const std::wstring& path) {
    const editorconfig::LookupResult found = editorconfig::LookUp(path);
    const editorconfig::Property* indent = editorconfig::FindProperty(found, "indent_size");
    const editorconfig::Property* width = editorconfig::FindProperty(found, "tab_width");
    Indentation sizes;
    sizes.tabSize =
        width == nullptr || IsUnset(width->value) ? PositiveNumber(indent) : PositiveNumber(width);
    sizes.indentSize = PositiveNumber(indent);
    return sizes;
}

} // namespace

void ApplyIndentation(IDispatch* document) noexcept {
    if (document == nullptr) {
        return;
    }
    // Only text documents have the names: the others are not worth a lookup.
    DISPID tabSize = DISPID_UNKNOWN;
    DISPID indentSize = DISPID_UNKNOWN;
    const bool hasTabSize = MemberId(document, L"TabSize", &tabSize);
    const bool hasIndentSize = MemberId(document, L"IndentSize", &indentSize);
    if (!hasTabSize && !hasIndentSize) {
        return;
    }
    // The host's documents all start with the generic document's slots: FullName is slot 8.
    framework::UniqueBstr fullName;
    if (FAILED(static_cast<IGenericDocument*>(document)->get_FullName(fullName.put())) ||
        !fullName) {
        return;
    }
    Indentation sizes;
    try {
        sizes = IndentationFor(std::wstring(fullName.get(), SysStringLen(fullName.get())));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (hasTabSize && sizes.tabSize > 0) {
        PutSize(document, tabSize, sizes.tabSize);
    }
    if (hasIndentSize && sizes.indentSize > 0) {
        PutSize(document, indentSize, sizes.indentSize);
    }
}

void ApplyIndentationToOpenDocuments(IApplication* application) noexcept {
    if (application == nullptr) {
        return;
    }
    OwnedVariant documents;
    OwnedVariant count;
    DISPID item = DISPID_UNKNOWN;
    if (FAILED(GetProperty(application, L"Documents", VT_DISPATCH, documents.get())) ||
        documents.get()->pdispVal == nullptr) {
        return;
    }
    IDispatch* const collection = documents.get()->pdispVal;
    if (FAILED(GetProperty(collection, L"Count", VT_I4, count.get())) ||
        !MemberId(collection, L"Item", &item)) {
        return;
    }
    // The host counts its documents from 1. A failed item ends the walk, so that no count, however
    // large, makes it long.
    for (long index = 1; index <= count.get()->lVal; ++index) {
        OwnedVariant position;
        position.get()->vt = VT_I4;
        position.get()->lVal = index;
        DISPPARAMS parameters = {position.get(), nullptr, 1, 0};
        OwnedVariant document;
        if (FAILED(Call(collection, item, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &parameters,
                        document.get())) ||
            FAILED(VariantChangeType(document.get(), document.get(), 0, VT_DISPATCH))) {
            return;
        }
        ApplyIndentation(document.get()->pdispVal);
    }
}

} // namespace eolwise
