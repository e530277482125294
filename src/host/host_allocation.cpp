/*
 * Defines the allocation hook, null at first so that allocations proceed normally.
 */
#include "host/host_allocation.h"

namespace eolwise {

AllocationFailureHook FailHostAllocation = nullptr;

} // namespace eolwise
