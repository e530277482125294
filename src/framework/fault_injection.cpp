/*
 * Keeps the one process-wide fault hook and swaps it, handing back the previous.
 */
#include "framework/fault_injection.h"

namespace framework {

namespace detail {
FaultHook g_faultHook = nullptr;
}

FaultHook SetFaultHook(FaultHook hook) {
    const FaultHook previous = detail::g_faultHook;
    detail::g_faultHook = hook;
    return previous;
}

} // namespace framework
