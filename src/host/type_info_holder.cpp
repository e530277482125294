/*
 * Answers the type-information half of IDispatch for the interface that iid_ names. The three
 * dispatch methods first go through Load, which on first need finds the registered library, takes
 * the interface's type information from it and copies the method names into a cache. A non-null
 * typeInfo_ is the sign that this is done: it is stored last, so a thread that sees it also sees
 * the finished names. Clear, queued by the first successful load, undoes it all at the module's
 * stop.
 */
#include "host/type_info_holder.h"

#include "framework/owners.h"
#include "framework/result.h"
#include "guids.h"
#include "module/server_module.h"

#include <cwchar>
#include <new>

namespace eolwise {

using framework::ComPtr;

namespace {

// The locale the library is registered under.
constexpr LCID kLibraryLocale =
    MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

// The registered library, first under the caller's locale; a caller in any other (a German host,
// LOCALE_USER_DEFAULT) finds it under the library's own or a neutral one. A library found under
// none gives the error of the caller's locale.
HRESULT LoadRegisteredLibrary(LCID locale, ITypeLib** library) {
    const HRESULT asked = LoadRegTypeLib(LIBID_Eolwise, 1, 0, locale, library);
    if (SUCCEEDED(asked)) {
        return asked;
    }
    // A German host asks with 0x0407; when that fails, 0x0409 is tried, then 0. A fallback equal
    // to the caller's own locale is skipped, as it has just failed.
    for (const LCID fallback : {kLibraryLocale, static_cast<LCID>(LANG_NEUTRAL)}) {
        if (fallback != locale &&
            SUCCEEDED(LoadRegTypeLib(LIBID_Eolwise, 1, 0, fallback, library))) {
            return S_OK;
        }
    }
    return asked;
}

// Whether the type information describes the interface iid.
bool Describes(ITypeInfo* typeInfo, const IID& iid) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(typeInfo->GetTypeAttr(&attributes))) {
        return false;
    }
    const bool same = attributes->guid == iid;
    typeInfo->ReleaseTypeAttr(attributes);
    return same;
}

// An interface that the library only imports (the host's event interfaces) has no entry of its
// own there: the class that implements it refers to it, and that reference leads into the
// library that declares it. A reference that can't be followed (that library not registered)
// gives its error when no other class leads to the interface.
HRESULT FindImplementedInterface(ITypeLib* library, const IID& iid, ITypeInfo** found) {
    HRESULT status = TYPE_E_ELEMENTNOTFOUND;
    const UINT count = library->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        TYPEKIND kind = TKIND_MAX;
        ComPtr<ITypeInfo> coclass;
        TYPEATTR* attributes = nullptr;
        if (FAILED(library->GetTypeInfoType(index, &kind)) || kind != TKIND_COCLASS ||
            FAILED(library->GetTypeInfo(index, &coclass)) ||
            FAILED(coclass->GetTypeAttr(&attributes))) {
            continue;
        }
        const UINT implemented = attributes->cImplTypes;
        coclass->ReleaseTypeAttr(attributes);
        for (UINT i = 0; i < implemented; ++i) {
            HREFTYPE reference = 0;
            ComPtr<ITypeInfo> typeInfo;
            HRESULT hr = coclass->GetRefTypeOfImplType(i, &reference);
            if (SUCCEEDED(hr)) {
                hr = coclass->GetRefTypeInfo(reference, &typeInfo);
            }
            if (FAILED(hr)) {
                // The first failed reference replaces the not-found code and later ones leave it
                // alone. The search goes on either way, so a match further along still gives S_OK.
                if (status == TYPE_E_ELEMENTNOTFOUND) {
                    status = hr;
                }
                continue;
            }
            if (Describes(typeInfo.Get(), iid)) {
                *found = typeInfo.Detach();
                return S_OK;
            }
        }
    }
    return status;
}

} // namespace

// The caller gets a reference of its own, so the pointer stays valid after a later Clear.
HRESULT TypeInfoHolder::GetTypeInfo(LCID locale, ITypeInfo** typeInfo) {
    RETURN_HR_IF(E_POINTER, typeInfo == nullptr);
    *typeInfo = nullptr;
    RETURN_IF_FAILED(Load(locale));
    *typeInfo = typeInfo_.load(std::memory_order_acquire);
    (*typeInfo)->AddRef();
    return S_OK;
}

HRESULT TypeInfoHolder::GetIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
    RETURN_IF_FAILED(Load(locale));
    // A count of zero needs neither array and gives S_OK.
    RETURN_HR_IF(E_INVALIDARG, count > 0 && (names == nullptr || ids == nullptr));
    ITypeInfo* typeInfo = typeInfo_.load(std::memory_order_acquire);
    HRESULT status = S_OK;
    // A cached name is answered without calling the type information. A miss hands over the whole
    // array, since a parameter name has meaning only beside the method in names[0]: for {method,
    // argument} the method hits, the argument misses, and that call fills both ids. A name that
    // differs only in case takes the same path.
    for (UINT i = 0; i < count; ++i) {
        if (const NameEntry* entry = FindName(names[i])) {
            ids[i] = entry->member;
            continue;
        }
        status = typeInfo->GetIDsOfNames(names, count, ids);
        RETURN_IF_FAILED(status);
    }
    return status;
}

// No reference is taken for the call: the holder's own keeps the type information alive until
// Clear. The instance must implement the interface that iid_ names, as the member is called on it.
HRESULT TypeInfoHolder::Invoke(IDispatch* instance, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                               UINT* argumentError) {
    RETURN_IF_FAILED(Load(locale));
    return typeInfo_.load(std::memory_order_acquire)
        ->Invoke(instance, member, flags, parameters, result, exception, argumentError);
}

void TypeInfoHolder::Clear(ULONG_PTR holder) {
    auto* self = reinterpret_cast<TypeInfoHolder*>(holder);
    if (ITypeInfo* typeInfo = self->typeInfo_.exchange(nullptr)) {
        typeInfo->Release();
    }
    self->FreeNames();
    // With the flag reset, a later load queues Clear again; the stop has already taken the old
    // node off its list.
    self->clearRegistered_ = false;
}

HRESULT TypeInfoHolder::Load(LCID locale) {
    // Once loaded, the locale no longer matters: the first caller's library serves the later ones.
    if (typeInfo_.load(std::memory_order_acquire) != nullptr) {
        return S_OK;
    }
    StaticDataLockScope lock;
    // Another thread may have finished the load while this one waited for the lock.
    if (typeInfo_.load(std::memory_order_relaxed) != nullptr) {
        return S_OK;
    }
    return LoadLocked(locale);
}

HRESULT TypeInfoHolder::LoadLocked(LCID locale) {
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(LoadRegisteredLibrary(locale, &library));
    ComPtr<ITypeInfo> typeInfo;
    HRESULT hr = library->GetTypeInfoOfGuid(*iid_, &typeInfo);
    if (hr == TYPE_E_ELEMENTNOTFOUND) {
        hr = FindImplementedInterface(library.Get(), *iid_, &typeInfo);
    }
    RETURN_IF_FAILED(hr);
    ComPtr<ITypeInfo2> typeInfo2;
    if (SUCCEEDED(typeInfo.As(&typeInfo2))) {
        typeInfo = typeInfo2;
    }
    RETURN_IF_FAILED(BuildNames(typeInfo.Get()));
    // One clean-up per holder, registered by the first load that succeeds; a failed load leaves
    // nothing behind to clean.
    if (!clearRegistered_) {
        // AddShutdownCall enters the lock that Load already holds; a critical section lets its
        // owning thread in again.
        const HRESULT registered = AddShutdownCall(&Clear, reinterpret_cast<ULONG_PTR>(this));
        if (FAILED(registered)) {
            FreeNames();
            return registered;
        }
        clearRegistered_ = true;
    }
    typeInfo_.store(typeInfo.Detach(), std::memory_order_release);
    return S_OK;
}

HRESULT TypeInfoHolder::BuildNames(ITypeInfo* typeInfo) {
    TYPEATTR* attributes = nullptr;
    RETURN_IF_FAILED(typeInfo->GetTypeAttr(&attributes));
    const UINT count = attributes->cFuncs;
    typeInfo->ReleaseTypeAttr(attributes);

    // Zeroed entries, and the count set before the loop, let FreeNames clean up a half-filled
    // array: SysFreeString ignores a null name.
    names_ = new (std::nothrow) NameEntry[count]();
    RETURN_HR_IF(E_OUTOFMEMORY, names_ == nullptr && count > 0);
    nameCount_ = count;
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* function = nullptr;
        HRESULT hr = typeInfo->GetFuncDesc(i, &function);
        if (FAILED(hr)) {
            FreeNames();
            return hr;
        }
        const MEMBERID member = function->memid;
        typeInfo->ReleaseFuncDesc(function);
        BSTR name = nullptr;
        hr = typeInfo->GetDocumentation(member, &name, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            FreeNames();
            return hr;
        }
        names_[i] = NameEntry{name, SysStringLen(name), member};
    }
    return S_OK;
}

void TypeInfoHolder::FreeNames() {
    for (UINT i = 0; i < nameCount_; ++i) {
        SysFreeString(names_[i].name);
    }
    delete[] names_;
    names_ = nullptr;
    nameCount_ = 0;
}

// The comparison is exact, case included, and a miss isn't final, as GetIDsOfNames then asks the
// type information. A property's get and put functions share both name and member id, so either
// entry gives the right answer.
const TypeInfoHolder::NameEntry* TypeInfoHolder::FindName(const OLECHAR* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::wcslen(name);
    for (UINT i = nameCount_; i-- > 0;) {
        const NameEntry& entry = names_[i];
        if (entry.length == length && std::wmemcmp(entry.name, name, length) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace eolwise
