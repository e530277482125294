#include "editorconfig/config_cache.h"

#include "editorconfig/file_stamp.h"
#include "editorconfig/path_form.h"
#include "framework/owners.h"

#include <unordered_map>

namespace eolwise::editorconfig {
namespace {

// Larger files are read each time; so many entries, of so many bytes of config together, at
// the most are kept, and all are let go when one more would pass either.
constexpr ULONGLONG kMostCachedSize = 64 * 1024;
constexpr size_t kMostCachedEntries = 1024;
constexpr ULONGLONG kMostCachedBytes = 1024 * 1024;
// Two seconds, in the 100 ns units of file times.
constexpr ULONGLONG kTimeGrain = 2 * 10000000ull;

// What is known of one config file's name: its folder's stamp when that could be trusted, and
// the file there then, or that there was none.
struct Entry {
    bool folderSettled = false;
    FileStamp folder;
    bool present = false;
    FileStamp file;
    ULONGLONG index = 0;
    std::shared_ptr<const ConfigText> text;
};

// Times old enough that no write within their grain can be hidden behind them; a folder's
// also needs a change time, without which its times are not kept as entries change.
bool Settled(const FileStamp& stamp, ULONGLONG now, bool folder) {
    return (!folder || stamp.change != 0) && stamp.lastWrite + kTimeGrain < now &&
           stamp.change + kTimeGrain < now;
}

// The verbatim name of folder (a form's) with a '\' and then child: a verbatim name takes '\'
// alone, and one at a time.
std::wstring VerbatimName(const std::wstring& folder, std::wstring_view child) {
    std::wstring name = L"\\\\?\\";
    if (folder[0] == L'\\') {
        name += L"UNC";
        name.append(folder, 1, std::wstring::npos);
    } else {
        name += folder;
    }
    name.push_back(L'\\');
    for (const wchar_t c : child) {
        const wchar_t unit = c == L'/' ? L'\\' : c;
        if (unit != L'\\' || name.back() != L'\\') {
            name.push_back(unit);
        }
    }
    return name;
}

// The whole file, or false when it can't be read or holds more than limit bytes; size is what
// it was said to hold, room made for at once.
bool ReadAtMost(HANDLE file, ULONGLONG size, ULONGLONG limit, std::string* bytes) {
    constexpr DWORD kChunk = 64 * 1024;
    bytes->clear();
    bytes->reserve(static_cast<size_t>(std::min(size, limit)) + kChunk);
    for (;;) {
        const size_t used = bytes->size();
        bytes->resize(used + kChunk);
        DWORD read = 0;
        if (!ReadFile(file, &(*bytes)[used], kChunk, &read, nullptr)) {
            return false;
        }
        bytes->resize(used + read);
        if (bytes->size() > limit) {
            return false;
        }
        if (read == 0) {
            return true;
        }
    }
}

// The text, when the lookup may still take size bytes of config; they are taken.
std::shared_ptr<const ConfigText> Take(std::shared_ptr<const ConfigText> text, ULONGLONG size,
                                       ULONGLONG* budget) {
    if (size > *budget) {
        return nullptr;
    }
    *budget -= size;
    return text;
}

// The saves run on the host's thread, but nothing stops two threads from looking up at once.
class Cache {
public:
    Cache() { InitializeCriticalSection(&lock_); }
    ~Cache() { DeleteCriticalSection(&lock_); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    bool Find(const std::wstring& name, Entry* entry) {
        Hold hold(lock_);
        const auto found = entries_.find(name);
        if (found == entries_.end()) {
            return false;
        }
        *entry = found->second;
        return true;
    }

    void Keep(const std::wstring& name, const Entry& entry) {
        Hold hold(lock_);
        ForgetHeld(name);
        const ULONGLONG size = BytesOf(entry);
        if (entries_.size() >= kMostCachedEntries || bytes_ + size > kMostCachedBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        entries_[name] = entry;
        bytes_ += size;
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

    static ULONGLONG BytesOf(const Entry& entry) { return entry.present ? entry.file.size : 0; }

    void ForgetHeld(const std::wstring& name) {
        const auto found = entries_.find(name);
        if (found != entries_.end()) {
            bytes_ -= BytesOf(found->second);
            entries_.erase(found);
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

std::shared_ptr<const ConfigText>
ReadConfigFile(const std::wstring& folder, const std::wstring& configName, ULONGLONG* budget) {
    const std::wstring name = VerbatimName(folder, configName);
    // A root is named with its '\', any other folder without one.
    std::wstring folderName = VerbatimName(folder, {});
    if (RootLengthOfForm(folder) < folder.size()) {
        folderName.pop_back();
    }
    // The folder's stamp comes first: a change after it shows at the next look.
    const ULONGLONG now = TimeNow();
    FileStamp folderStamp;
    const bool folderSettled =
        StampByName(folderName, &folderStamp) && Settled(folderStamp, now, true);
    Entry entry;
    const bool known = TheCache().Find(name, &entry);
    if (known && folderSettled && entry.folderSettled && entry.folder == folderStamp) {
        if (!entry.present) {
            return nullptr;
        }
        FileStamp stamp;
        if (StampByName(name, &stamp) && stamp == entry.file) {
            return Take(entry.text, stamp.size, budget);
        }
    }

    const framework::UniqueFileHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (folderSettled && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            Entry absent;
            absent.folderSettled = true;
            absent.folder = folderStamp;
            TheCache().Keep(name, absent);
        } else {
            TheCache().Forget(name);
        }
        return nullptr;
    }
    FileStamp stamp;
    ULONGLONG index = 0;
    const bool stamped = StampByHandle(file.get(), &stamp, &index);
    if (stamped && stamp.size > *budget) {
        TheCache().Forget(name);
        return nullptr;
    }
    if (stamped && known && entry.present && entry.file == stamp && entry.index == index) {
        entry.folderSettled = folderSettled;
        entry.folder = folderStamp;
        TheCache().Keep(name, entry);
        return Take(entry.text, stamp.size, budget);
    }
    std::string bytes;
    if (!ReadAtMost(file.get(), stamped ? stamp.size : 0, *budget, &bytes)) {
        TheCache().Forget(name);
        return nullptr;
    }
    auto text = std::make_shared<const ConfigText>(ReadConfigText(bytes));
    *budget -= bytes.size();
    // What was read is what the stamp describes only if no write came after it; one within
    // the grain of the times would not show.
    if (stamped && bytes.size() == stamp.size && stamp.size <= kMostCachedSize &&
        Settled(stamp, now, false)) {
        Entry kept;
        kept.folderSettled = folderSettled;
        kept.folder = folderStamp;
        kept.present = true;
        kept.file = stamp;
        kept.index = index;
        kept.text = text;
        TheCache().Keep(name, kept);
    } else {
        TheCache().Forget(name);
    }
    return text;
}

} // namespace eolwise::editorconfig
