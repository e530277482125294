#include "framework/kept_files.h"

#include "framework/owners.h"

#include <algorithm>

namespace framework {
namespace {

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

} // namespace

KeptFiles::KeptFiles(const KeptFileLimits& limits)
    : mostFileSize_(limits.mostFileSize), cache_(limits.mostEntries, limits.mostBytes) {}

void KeptFiles::Keep(const std::wstring& key, const Entry& entry) {
    cache_.Keep(key, entry, entry.present ? entry.file.size : 0);
}

std::shared_ptr<const void> KeptFiles::Read(const std::wstring& key, const std::wstring& folder,
                                            const std::wstring& name, ULONGLONG limit,
                                            const Make& make, ULONGLONG* size) {
    *size = 0;
    // The folder's stamp comes first: a change after it shows at the next look.
    const ULONGLONG now = TimeNow();
    FileStamp folderStamp;
    const bool folderSettled = StampByName(folder, &folderStamp) && Settled(folderStamp, now, true);
    Entry entry;
    const bool known = cache_.Find(key, &entry);
    if (known && folderSettled && entry.folderSettled && entry.folder == folderStamp) {
        if (!entry.present) {
            return nullptr;
        }
        FileStamp stamp;
        if (StampByName(name, &stamp) && stamp == entry.file) {
            if (stamp.size > limit) {
                return nullptr;
            }
            *size = stamp.size;
            return entry.made;
        }
    }

    const UniqueFileHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (folderSettled && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            Entry absent;
            absent.folderSettled = true;
            absent.folder = folderStamp;
            Keep(key, absent);
        } else {
            cache_.Forget(key);
        }
        return nullptr;
    }
    FileStamp stamp;
    ULONGLONG index = 0;
    const bool stamped = StampByHandle(file.get(), &stamp, &index);
    if (stamped && stamp.size > limit) {
        cache_.Forget(key);
        return nullptr;
    }
    if (stamped && known && entry.present && entry.file == stamp && entry.index == index) {
        entry.folderSettled = folderSettled;
        entry.folder = folderStamp;
        Keep(key, entry);
        *size = stamp.size;
        return entry.made;
    }
    std::string bytes;
    if (!ReadAtMost(file.get(), stamped ? stamp.size : 0, limit, &bytes)) {
        cache_.Forget(key);
        return nullptr;
    }
    const ULONGLONG read = bytes.size();
    std::shared_ptr<const void> made = make(bytes);
    *size = read;
    // What was read is what the stamp describes only if no write came after it; one within
    // the grain of the times would not show.
    if (stamped && read == stamp.size && stamp.size <= mostFileSize_ &&
        Settled(stamp, now, false)) {
        Entry kept;
        kept.folderSettled = folderSettled;
        kept.folder = folderStamp;
        kept.present = true;
        kept.file = stamp;
        kept.index = index;
        kept.made = made;
        Keep(key, kept);
    } else {
        cache_.Forget(key);
    }
    return made;
}

} // namespace framework
