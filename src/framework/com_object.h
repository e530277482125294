#pragma once

// The IUnknown of a COM object, written once: QueryInterface answered from a table of the
// interfaces the object offers, a count changed by interlocked operations, and a lock held for
// the object's life (the module's, so that it stays loaded while any object lives).

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <new>
#include <utility>

namespace framework {

using Microsoft::WRL::ComPtr;

// One row of an interface table: the IID asked for and how the object answers it. A table ends
// with a row whose IID is null.
template <typename Object> struct InterfaceEntry {
    const IID* iid;
    IUnknown* (*answer)(Object* object);
};

template <typename Interface, typename Object> IUnknown* AnswerAs(Object* object) {
    return static_cast<Interface*>(object);
}

// The row that answers iid with the object as Interface.
template <typename Interface, typename Object>
constexpr InterfaceEntry<Object> Answer(const IID& iid) {
    return {&iid, &AnswerAs<Interface, Object>};
}

// QueryInterface from a table: the listed interface with one more reference, else E_NOINTERFACE
// and a null out pointer; a null out pointer is E_POINTER.
template <typename Object>
HRESULT QueryFromTable(Object* object, const InterfaceEntry<Object>* table, REFIID iid,
                       void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    for (; table->iid != nullptr; ++table) {
        if (IsEqualIID(*table->iid, iid)) {
            IUnknown* const answer = table->answer(object);
            answer->AddRef();
            *out = answer;
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// For objects that hold no module lock: the stand-in host's and the tests' fakes.
struct NoLifetimeLock {
    static void Lock() {}
    static void Unlock() {}
};

// Derived lists what it answers in `static const InterfaceEntry<Derived> kInterfaces[]`.
// Lifetime::Lock() runs at construction and Lifetime::Unlock() at destruction. A new object
// starts at 0 references: its creator takes the first at once (NewObject).
template <typename Derived, typename Lifetime, typename... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return QueryFromTable(static_cast<Derived*>(this), Derived::kInterfaces, iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = InterlockedDecrement(&references_);
        if (count == 0) {
            delete static_cast<Derived*>(this);
        }
        return static_cast<ULONG>(count);
    }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    ComObject() { Lifetime::Lock(); }
    ~ComObject() { Lifetime::Unlock(); }

private:
    LONG references_ = 0;
};

// A new object with its creator's first reference, taken at once; empty when memory runs out.
template <typename T, typename... Arguments> ComPtr<T> NewObject(Arguments&&... arguments) {
    return ComPtr<T>(new (std::nothrow) T(std::forward<Arguments>(arguments)...));
}

// Takes over a reference the caller already holds, adding none: mingw's ComPtr::Attach adds one.
template <typename T> ComPtr<T> Adopt(T* reference) {
    ComPtr<T> owner;
    *owner.GetAddressOf() = reference;
    return owner;
}

} // namespace framework
