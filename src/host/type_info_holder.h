#pragma once

// The type information behind one dispatch interface of the add-in, loaded from the registered
// type library on first need and shared by every object of the class.

#include <windows.h>
#include <oaidl.h>

#include <atomic>

namespace eolwise {

class TypeInfoHolder {
public:
    explicit constexpr TypeInfoHolder(const IID& iid) : iid_(&iid) {}
    TypeInfoHolder(const TypeInfoHolder&) = delete;
    TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

    HRESULT GetTypeInfo(LCID locale, ITypeInfo** typeInfo);
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
    HRESULT Invoke(IDispatch* instance, DISPID member, LCID locale, WORD flags,
                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                   UINT* argumentError);

    // The shutdown call: releases what the holder loaded and leaves it as new, so that a later
    // load starts over.
    static void Clear(ULONG_PTR holder);

private:
    struct NameEntry {
        BSTR name;
        UINT length;
        MEMBERID member;
    };

    HRESULT Load(LCID locale);
    HRESULT LoadLocked(LCID locale);
    HRESULT BuildNames(ITypeInfo* typeInfo);
    void FreeNames();
    const NameEntry* FindName(const OLECHAR* name) const;

    // Trivially destructible on purpose: the module's stop runs Clear after static destructors
    // may already have run.
    const IID* iid_;
    std::atomic<ITypeInfo*> typeInfo_{nullptr};
    NameEntry* names_ = nullptr;
    UINT nameCount_ = 0;
    bool clearRegistered_ = false;
};

} // namespace eolwise
