#pragma once

// Allocation of the host objects. A failed allocation cannot be produced for real, so tests
// replace the hook to make the allocation of a named class fail.

#include "framework/com_object.h"

namespace eolwise {

using AllocationFailureHook = bool (*)(const char* className);
extern AllocationFailureHook FailHostAllocation;

// A new object holding its creator's first reference; empty when memory runs out (or the hook
// says so).
template <typename T> framework::ComPtr<T> NewHostObject() {
    if (FailHostAllocation != nullptr && FailHostAllocation(T::kClassName)) {
        return nullptr;
    }
    return framework::NewObject<T>();
}

} // namespace eolwise
