/*
 * Fences a run of writable pages with an inaccessible page on either side, so that a stray read or
 * write faults at once. Check ok() before using any pointer: begin() lies right behind the front
 * fence, and EndingWith places data flush against the rear one. The destructor releases fences and
 * pages together.
 */
#pragma once

#include <windows.h>

#include <cstdint>

namespace eolwise_test {

inline std::uint32_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// Committed pages between two PAGE_NOACCESS pages.
class GuardedArea {
public:
    explicit GuardedArea(std::uint32_t size) {
        const std::uint32_t page = PageSize();
        // Protection works by whole pages, so the size rounds up: with 4096-byte pages, 5000
        // becomes 8192.
        size_ = (size + page - 1) / page * page;
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, size_ + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ok_ = base_ != nullptr && VirtualProtect(base_, page, PAGE_NOACCESS, &old) &&
              VirtualProtect(base_ + page + size_, page, PAGE_NOACCESS, &old);
        if (base_ != nullptr) {
            begin_ = base_ + page;
        }
    }
    ~GuardedArea() {
        if (base_ != nullptr) {
            VirtualFree(base_, 0, MEM_RELEASE);
        }
    }
    GuardedArea(const GuardedArea&) = delete;
    GuardedArea& operator=(const GuardedArea&) = delete;

    bool ok() const { return ok_; }
    unsigned char* begin() const { return begin_; }
    // Where length bytes start so that they end at the inaccessible page.
    unsigned char* EndingWith(std::uint32_t length) const { return begin_ + size_ - length; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* begin_ = nullptr;
    std::uint32_t size_ = 0;
    bool ok_ = false;
};

} // namespace eolwise_test
