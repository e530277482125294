#pragma once

// Allocation of the host objects. A failed allocation cannot be produced for real, so tests
// replace the hook to make the allocation of a named class fail.

#include <new>

namespace eolwise {

using AllocationFailureHook = bool (*)(const char* className);
extern AllocationFailureHook FailHostAllocation;

// Null when memory runs out (or the hook says so).
template <typename T> T* NewHostObject() {
    if (FailHostAllocation != nullptr && FailHostAllocation(T::kClassName)) {
        return nullptr;
    }
    return new (std::nothrow) T();
}

} // namespace eolwise
