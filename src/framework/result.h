/*
 * Leaves a function early with an HRESULT when a COM call, a condition or a Win32 call calls for
 * it. The macros return from the function they stand in, so that function must itself return an
 * HRESULT.
 */
#pragma once

// One early-return idiom for COM and Win32 results.

#include <windows.h>

namespace framework {

// A Win32 error code as an HRESULT: 0 stays S_OK, any other keeps its low 16 bits.
inline HRESULT HResultFromWin32(DWORD error) {
    // Error 5 becomes 0x80070005. The mask keeps higher bits of the code out of the failure and
    // facility bits.
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

} // namespace framework

// Evaluates expr once. Success codes other than S_OK, such as S_FALSE, pass and are dropped. The
// do-while makes the macro one statement, so it fits an if without braces.
#define RETURN_IF_FAILED(expr)                                                                     \
    do {                                                                                           \
        const HRESULT hr_ = (expr);                                                                \
        if (FAILED(hr_)) {                                                                         \
            return hr_;                                                                            \
        }                                                                                          \
    } while (0)

// hr is evaluated only when the condition holds.
#define RETURN_HR_IF(hr, condition)                                                                \
    do {                                                                                           \
        if (condition) {                                                                           \
            return (hr);                                                                           \
        }                                                                                          \
    } while (0)

// Takes calls that return the error code itself, not those that return a BOOL and set
// GetLastError. Any nonzero code counts as a failure.
#define RETURN_IF_WIN32_ERROR(expr)                                                                \
    do {                                                                                           \
        const LONG error_ = (expr);                                                                \
        if (error_ != ERROR_SUCCESS) {                                                             \
            return ::framework::HResultFromWin32(static_cast<DWORD>(error_));                      \
        }                                                                                          \
    } while (0)
