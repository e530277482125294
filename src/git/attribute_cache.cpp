#include "git/attribute_cache.h"

#include "framework/owners.h"

#include <windows.h>

#include <unordered_map>

namespace eolwise::git {
namespace {

// Larger files are parsed each time; so many files, of so many bytes together, at the most are
// kept, and all are let go when one more would pass either.
constexpr ULONGLONG kMostCachedSize = 64 * 1024;
constexpr size_t kMostCachedFiles = 256;
constexpr ULONGLONG kMostCachedBytes = 1024 * 1024;
// Two seconds, in the 100 ns units of file times.
constexpr ULONGLONG kTimeGrain = 2 * 10000000ull;
constexpr DWORD kChunk = 64 * 1024;

ULONGLONG AsNumber(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ULONGLONG SizeOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
    return a.dwFileAttributes == b.dwFileAttributes && SizeOf(a) == SizeOf(b) &&
           AsNumber(a.ftLastWriteTime) == AsNumber(b.ftLastWriteTime) &&
           AsNumber(a.ftCreationTime) == AsNumber(b.ftCreationTime);
}

// The name that hands path to the file system as it is, past the Win32 rules that drop
// trailing spaces and dots and limit a path's length.
std::wstring VerbatimName(const std::wstring& path) {
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        return path;
    }
    if (path.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

// The rest of the open file; false when a read fails or it grows to the largest size taken.
bool ReadRest(HANDLE file, ULONGLONG size, std::string* bytes) {
    bytes->clear();
    bytes->reserve(static_cast<size_t>(size) + 1);
    for (;;) {
        const size_t used = bytes->size();
        bytes->resize(used + kChunk);
        DWORD read = 0;
        if (!ReadFile(file, &(*bytes)[used], kChunk, &read, nullptr)) {
            return false;
        }
        bytes->resize(used + read);
        if (read == 0) {
            return true;
        }
        if (bytes->size() >= kLargestAttributesFile) {
            return false;
        }
    }
}

struct Entry {
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::shared_ptr<const AttributeText> text;
};

// The saves run on the host's thread, but nothing stops two threads from looking up at once.
class Cache {
public:
    Cache() { InitializeCriticalSection(&lock_); }
    ~Cache() { DeleteCriticalSection(&lock_); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    std::shared_ptr<const AttributeText> Find(const std::wstring& key,
                                              const WIN32_FILE_ATTRIBUTE_DATA& data) {
        Hold hold(lock_);
        const auto entry = entries_.find(key);
        if (entry == entries_.end() || !SameFile(entry->second.data, data)) {
            return nullptr;
        }
        return entry->second.text;
    }

    void Keep(const std::wstring& key, const WIN32_FILE_ATTRIBUTE_DATA& data,
              std::shared_ptr<const AttributeText> text) {
        Hold hold(lock_);
        ForgetHeld(key);
        if (entries_.size() >= kMostCachedFiles || bytes_ + SizeOf(data) > kMostCachedBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        entries_[key] = Entry{data, std::move(text)};
        bytes_ += SizeOf(data);
    }

    void Forget(const std::wstring& key) {
        Hold hold(lock_);
        ForgetHeld(key);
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

    void ForgetHeld(const std::wstring& key) {
        const auto entry = entries_.find(key);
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

std::shared_ptr<const AttributeText> ReadAttributeFile(const std::wstring& name,
                                                       bool macrosAllowed) {
    // The same file read as a folder's own and as the top one's parses differently.
    const std::wstring key = (macrosAllowed ? L"+" : L"-") + name;
    const std::wstring verbatim = VerbatimName(name);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(verbatim.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        SizeOf(data) >= kLargestAttributesFile) {
        TheCache().Forget(key);
        return nullptr;
    }
    if (auto kept = TheCache().Find(key, data)) {
        return kept;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const framework::UniqueFileHandle file(CreateFileW(
        verbatim.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    std::string bytes;
    if (!file || !ReadRest(file.get(), SizeOf(data), &bytes)) {
        TheCache().Forget(key);
        return nullptr;
    }
    const size_t read = bytes.size();
    auto text = std::make_shared<const AttributeText>(std::move(bytes), macrosAllowed);
    // What was read is what the stamp describes only if no write came after it; one within the
    // grain of the times would not show.
    if (SizeOf(data) == read && read <= kMostCachedSize &&
        AsNumber(data.ftLastWriteTime) + kTimeGrain < AsNumber(now)) {
        TheCache().Keep(key, data, text);
    } else {
        TheCache().Forget(key);
    }
    return text;
}

} // namespace eolwise::git
