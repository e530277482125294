#pragma once

// Entries kept by name, so many and of so many bytes together at the most: all are let go when
// one more would pass either, which costs nothing to decide and is rare where the limits are
// well above what a project needs. Safe to use from several threads at once.

#include "framework/critical_section.h"

#include <windows.h>

#include <string>
#include <unordered_map>

namespace framework {

template <typename Entry> class BoundedCache {
public:
    BoundedCache(size_t mostEntries, ULONGLONG mostBytes)
        : mostEntries_(mostEntries), mostBytes_(mostBytes) {}
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    // A copy of the entry kept under key; false where there is none.
    bool Find(const std::wstring& key, Entry* entry) {
        SectionHold hold(section_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            return false;
        }
        *entry = found->second.entry;
        return true;
    }

    // Keeps entry under key in place of any other, as bytes of the limit.
    void Keep(const std::wstring& key, const Entry& entry, ULONGLONG bytes) {
        SectionHold hold(section_);
        ForgetHeld(key);
        if (entries_.size() >= mostEntries_ || bytes_ + bytes > mostBytes_) {
            entries_.clear();
            bytes_ = 0;
        }
        entries_[key] = Kept{entry, bytes};
        bytes_ += bytes;
    }

    void Forget(const std::wstring& key) {
        SectionHold hold(section_);
        ForgetHeld(key);
    }

private:
    struct Kept {
        Entry entry;
        ULONGLONG bytes = 0;
    };

    void ForgetHeld(const std::wstring& key) {
        const auto found = entries_.find(key);
        if (found != entries_.end()) {
            bytes_ -= found->second.bytes;
            entries_.erase(found);
        }
    }

    const size_t mostEntries_;
    const ULONGLONG mostBytes_;
    CriticalSection section_;
    std::unordered_map<std::wstring, Kept> entries_;
    ULONGLONG bytes_ = 0;
};

} // namespace framework
