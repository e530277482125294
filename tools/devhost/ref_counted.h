#pragma once

// Reference counting for the stand-in host's own objects: they start with one reference.

#include <windows.h>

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

} // namespace devhost

#define DEVHOST_REFERENCES                                                                         \
    ULONG STDMETHODCALLTYPE AddRef() override {                                                    \
        return AddReference();                                                                     \
    }                                                                                              \
    ULONG STDMETHODCALLTYPE Release() override {                                                   \
        return ReleaseReference();                                                                 \
    }
