/*
 * Sends each open request through one replaceable function pointer, which starts out as
 * ShellExecuteA.
 */
#include "framework/shell_open.h"

#include <shellapi.h>

namespace framework {

namespace {
ShellExecuteFunction g_shellExecute = ShellExecuteA;
}

HINSTANCE ShellOpen(LPCSTR target) {
    return g_shellExecute(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

ShellExecuteFunction ReplaceShellExecute(ShellExecuteFunction function) {
    const ShellExecuteFunction previous = g_shellExecute;
    // Null brings back the real function, so the pointer can be called without a check.
    g_shellExecute = function != nullptr ? function : ShellExecuteA;
    return previous;
}

} // namespace framework
