#include "git/file_text.h"

#include "framework/owners.h"
#include "framework/path_form.h"
#include "git/path_names.h"

#include <algorithm>
#include <map>
#include <memory>

namespace eolwise::git {
namespace {

// The stamps of the living scope, and its thread; none outside a scope.
struct ScopeStamps {
    DWORD thread = 0;
    std::map<std::wstring, FileStamp> stamps;
};
std::unique_ptr<ScopeStamps> scopeStamps;

FileStamp AskStamp(const std::wstring& name) {
    FileStamp stamp;
    stamp.exists =
        framework::StampByName(framework::VerbatimName(name), &stamp.times, &stamp.attributes);
    return stamp;
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && attributes == other.attributes && times == other.times;
}

StampScope::StampScope() : owns_(scopeStamps == nullptr) {
    if (owns_) {
        scopeStamps = std::make_unique<ScopeStamps>();
        scopeStamps->thread = GetCurrentThreadId();
    }
}

StampScope::~StampScope() {
    if (owns_) {
        scopeStamps.reset();
    }
}

FileStamp StampOf(const std::wstring& name) {
    if (!scopeStamps || scopeStamps->thread != GetCurrentThreadId()) {
        return AskStamp(name);
    }
    const auto known = scopeStamps->stamps.find(name);
    if (known != scopeStamps->stamps.end()) {
        return known->second;
    }
    return scopeStamps->stamps.emplace(name, AskStamp(name)).first->second;
}

bool MayChangeUnseen(const FileStamp& stamp) {
    return !framework::Settled(stamp.times, framework::TimeNow(), false);
}

Presence PresenceOf(const std::wstring& name) {
    Presence presence;
    presence.name = name;
    presence.watched = name;
    presence.stamp = StampOf(name);
    presence.exists = presence.stamp.exists;
    // Folders above a missing name, up to one that exists; a root stands for itself.
    while (!presence.stamp.exists) {
        const size_t separator = presence.watched.rfind(L'\\');
        const size_t root = RootLength(presence.watched);
        if (separator == std::wstring::npos || separator < root || root == 0) {
            return presence;
        }
        presence.watched.resize(separator);
        presence.stamp =
            StampOf(presence.watched.size() == root ? presence.watched + L'\\' : presence.watched);
    }
    return presence;
}

bool Presence::Stands() const {
    if (!stamp.exists) {
        return false;
    }
    const size_t root = RootLength(watched);
    const FileStamp now = StampOf(watched.size() == root ? watched + L'\\' : watched);
    return now == stamp && !MayChangeUnseen(now) &&
           (exists || (now.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

ReadStatus ReadWholeFile(const std::wstring& name, std::uint64_t limit, std::string* bytes) {
    bytes->clear();
    const framework::UniqueFileHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                       error == ERROR_BAD_NET_NAME
                   ? ReadStatus::Missing
                   : ReadStatus::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.get(), &information)) {
        return ReadStatus::Failed;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return ReadStatus::Missing;
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size >= limit) {
        return ReadStatus::TooLarge;
    }
    // The size read is only what it was a moment ago: read to the end, but never past limit.
    bytes->resize(static_cast<size_t>(size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == bytes->size()) {
            if (bytes->size() >= limit) {
                bytes->clear();
                return ReadStatus::TooLarge;
            }
            bytes->resize(bytes->size() + 64 * 1024);
        }
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes->size() - used, 1u << 30));
        if (!ReadFile(file.get(), &(*bytes)[used], wanted, &read, nullptr)) {
            bytes->clear();
            return ReadStatus::Failed;
        }
        if (read == 0) {
            break;
        }
        used += read;
    }
    if (used >= limit) {
        bytes->clear();
        return ReadStatus::TooLarge;
    }
    bytes->resize(used);
    return ReadStatus::Read;
}

} // namespace eolwise::git
