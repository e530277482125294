#pragma once

// Reference counting for the stand-in host's own objects: they start with one reference.

#include <windows.h>
#include <wrl/client.h>

#include <utility>

namespace devhost {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

protected:
    ULONG AddReference() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG ReleaseReference() {
        const LONG count = InterlockedDecrement(&references_);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }

private:
    LONG references_ = 1;
};

// A new object in a ComPtr that holds its first reference (mingw's ComPtr::Attach would add
// another).
template <typename T, typename... Arguments>
Microsoft::WRL::ComPtr<T> MakeHostObject(Arguments&&... arguments) {
    Microsoft::WRL::ComPtr<T> object;
    *object.GetAddressOf() = new T(std::forward<Arguments>(arguments)...);
    return object;
}

} // namespace devhost

#define DEVHOST_REFERENCES                                                                         \
    ULONG STDMETHODCALLTYPE AddRef() override {                                                    \
        return AddReference();                                                                     \
    }                                                                                              \
    ULONG STDMETHODCALLTYPE Release() override {                                                   \
        return ReleaseReference();                                                                 \
    }
