#pragma once

// Owners for the handles the module obtains: each releases what it holds when it goes out of
// scope, so early returns are safe. COM pointers use Microsoft::WRL::ComPtr.

#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <utility>

namespace framework {

using Microsoft::WRL::ComPtr;

// Owns a value that Close(value) releases; Invalid marks "holds nothing".
template <typename T, T Invalid, typename Closer> class UniqueValue {
public:
    UniqueValue() = default;
    explicit UniqueValue(T value) : value_(value) {}
    UniqueValue(const UniqueValue&) = delete;
    UniqueValue& operator=(const UniqueValue&) = delete;
    UniqueValue(UniqueValue&& other) noexcept : value_(other.release()) {}
    UniqueValue& operator=(UniqueValue&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueValue() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Invalid; }

    // For out parameters: releases what is held and hands out the slot to fill.
    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, Invalid); }
    void reset(T value = Invalid) {
        const T old = std::exchange(value_, value);
        if (old != Invalid) {
            Closer::Close(old);
        }
    }

private:
    T value_ = Invalid;
};

struct RegKeyCloser {
    static void Close(HKEY key) { RegCloseKey(key); }
};
struct HandleCloser {
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
struct BstrFreer {
    static void Close(BSTR text) { SysFreeString(text); }
};
struct LocalFreer {
    static void Close(void* memory) { LocalFree(memory); }
};

using UniqueRegKey = UniqueValue<HKEY, nullptr, RegKeyCloser>;
using UniqueHandle = UniqueValue<HANDLE, nullptr, HandleCloser>;
using UniqueBstr = UniqueValue<BSTR, nullptr, BstrFreer>;
// What the system allocated for the caller to free with LocalFree: texts, security descriptors.
template <typename T> using UniqueLocal = UniqueValue<T, nullptr, LocalFreer>;

// CreateFile's failure value is INVALID_HANDLE_VALUE, not null.
class UniqueFileHandle : public UniqueValue<HANDLE, static_cast<HANDLE>(nullptr), HandleCloser> {
public:
    UniqueFileHandle() = default;
    explicit UniqueFileHandle(HANDLE handle)
        : UniqueValue(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
};

} // namespace framework
