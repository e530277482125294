#include "editorconfig/config_cache.h"

#include "framework/owners.h"

#include <windows.h>

#include <unordered_map>

namespace eolwise::editorconfig {
namespace {

// Larger files are read each time; so many files, of so many bytes together, at the most are
// kept, and all are let go when one more would pass either.
constexpr ULONGLONG kMostCachedSize = 64 * 1024;
constexpr size_t kMostCachedFiles = 256;
constexpr ULONGLONG kMostCachedBytes = 1024 * 1024;
// Two seconds, in the 100 ns units of file times.
constexpr ULONGLONG kTimeGrain = 2 * 10000000ull;
// A file said to be larger grows as it is read, so that a wrong size costs no more than it holds.
constexpr ULONGLONG kMostReservedSize = 64 * 1024 * 1024;

ULONGLONG AsNumber(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ULONGLONG SizeOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
    return a.dwFileAttributes == b.dwFileAttributes && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow &&
           AsNumber(a.ftLastWriteTime) == AsNumber(b.ftLastWriteTime) &&
           AsNumber(a.ftCreationTime) == AsNumber(b.ftCreationTime);
}

// The whole file, or false when it can't be opened or read; size is what it was said to hold,
// room made for at once.
bool ReadWholeFile(const std::wstring& name, ULONGLONG size, std::string* bytes) {
    const framework::UniqueFileHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        return false;
    }
    bytes->clear();
    constexpr DWORD kChunk = 64 * 1024;
    if (size < kMostReservedSize) {
        bytes->reserve(static_cast<size_t>(size) + kChunk);
    }
    for (;;) {
        const size_t used = bytes->size();
        bytes->resize(used + kChunk);
        DWORD read = 0;
        if (!ReadFile(file.get(), &(*bytes)[used], kChunk, &read, nullptr)) {
            return false;
        }
        bytes->resize(used + read);
        if (read == 0) {
            return true;
        }
    }
}

struct Entry {
    WIN32_FILE_ATTRIBUTE_DATA data;
    ConfigText text;
};

// The saves run on the host's thread, but nothing stops two threads from looking up at once.
class Cache {
public:
    Cache() { InitializeCriticalSection(&lock_); }
    ~Cache() { DeleteCriticalSection(&lock_); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    bool Find(const std::wstring& name, const WIN32_FILE_ATTRIBUTE_DATA& data, ConfigText* text) {
        Hold hold(lock_);
        const auto entry = entries_.find(name);
        if (entry == entries_.end() || !SameFile(entry->second.data, data)) {
            return false;
        }
        *text = entry->second.text;
        return true;
    }

    void Keep(const std::wstring& name, const WIN32_FILE_ATTRIBUTE_DATA& data,
              const ConfigText& text) {
        Hold hold(lock_);
        ForgetHeld(name);
        if (entries_.size() >= kMostCachedFiles || bytes_ + SizeOf(data) > kMostCachedBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        entries_[name] = Entry{data, text};
        bytes_ += SizeOf(data);
    }

    void Forget(const std::wstring& name) {
        Hold hold(lock_);
        ForgetHeld(name);
    }

private:
    class Hold {
    public:
        explicit Hold(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
        ~Hold() { LeaveCriticalSection(&lock_); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CRITICAL_SECTION& lock_;
    };

    void ForgetHeld(const std::wstring& name) {
        const auto entry = entries_.find(name);
        if (entry != entries_.end()) {
            bytes_ -= SizeOf(entry->second.data);
            entries_.erase(entry);
        }
    }

    CRITICAL_SECTION lock_;
    std::unordered_map<std::wstring, Entry> entries_;
    ULONGLONG bytes_ = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

} // namespace

bool ReadConfigFile(const std::wstring& name, ConfigText* text) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        TheCache().Forget(name);
        return false;
    }
    if (TheCache().Find(name, data, text)) {
        return true;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    std::string bytes;
    if (!ReadWholeFile(name, SizeOf(data), &bytes)) {
        TheCache().Forget(name);
        return false;
    }
    *text = ReadConfigText(bytes);
    const ULONGLONG size = SizeOf(data);
    // What was read is what the times describe only if no write came after them; one within
    // the grain of the times would not show.
    if (size == bytes.size() && size <= kMostCachedSize &&
        AsNumber(data.ftLastWriteTime) + kTimeGrain < AsNumber(now)) {
        TheCache().Keep(name, data, *text);
    } else {
        TheCache().Forget(name);
    }
    return true;
}

} // namespace eolwise::editorconfig
