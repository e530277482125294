#pragma once

// The COM objects of the fakes and the stand-in host: the product's own base, holding no module
// lock, with every IUnknown call counted, and an IDispatch that offers no type information.

#include "framework/com_object.h"

#include <oaidl.h>

#include <array>
#include <numeric>

// An object's count, read by adding a reference and releasing it again.
template <typename T> ULONG References(T* object) {
    object->AddRef();
    return object->Release();
}

// Calls by v-table slot: 0 to 2 are IUnknown's, 3 to 6 IDispatch's.
class CallCounts {
public:
    void Count(int slot) { ++calls_.at(static_cast<std::size_t>(slot)); }
    int operator[](int slot) const { return calls_.at(static_cast<std::size_t>(slot)); }
    int all() const { return std::accumulate(calls_.begin(), calls_.end(), 0); }

private:
    std::array<int, 64> calls_{};
};

template <typename Derived, typename... Interfaces>
class FakeObject : public framework::ComObject<Derived, framework::NoLifetimeLock, Interfaces...> {
    using Base = framework::ComObject<Derived, framework::NoLifetimeLock, Interfaces...>;

public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        calls_.Count(0);
        return Base::QueryInterface(iid, out);
    }
    // The creator's first reference (NewObject) is no call of the code under test.
    ULONG STDMETHODCALLTYPE AddRef() override {
        if (created_) {
            calls_.Count(1);
        }
        created_ = true;
        return Base::AddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override {
        calls_.Count(2);
        return Base::Release();
    }

    const CallCounts& calls() const { return calls_; }

protected:
    CallCounts calls_;

private:
    bool created_ = false;
};

// The host's objects are called through their v-tables only: no type information, no names.
template <typename Interface> class UntypedDispatch : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override {
        if (typeInfo != nullptr) {
            *typeInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};
