#include "convert/document_hold.h"

#include "framework/fault_injection.h"

namespace eolwise {

namespace {

using framework::FaultInjected;
using framework::FaultSite;

// Indexers, virus scanners and hosts reading a file back hold it for a moment: the hold is tried
// again for a while before the document counts as in use.
constexpr DWORD kBusyWait = 1000;
constexpr DWORD kBusyRetry = 10;

struct IoStatus {
    LONG status;
    ULONG_PTR information;
};
struct DispositionInformation {
    BOOLEAN deleteFile;
};
constexpr int kFileDispositionInformation = 13;

using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);

// The system call that marks an open file for deletion: in every system from XP on, though
// kernel32 only wraps it from Vista on.
SetInformationFile FindSetInformationFile() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll == nullptr ? nullptr
                            : reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
                                  GetProcAddress(ntdll, "NtSetInformationFile")));
}

} // namespace

bool Gone(const char* path) {
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool StampOf(const char* path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return false;
    }
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = data.ftLastWriteTime;
    return true;
}

DocumentHold::Result DocumentHold::Take(const char* path, DWORD& error) {
    path_ = path;
    error = ERROR_SUCCESS;
    if (FaultInjected(FaultSite::Hold)) {
        error = ERROR_SHARING_VIOLATION;
        return Result::InUse;
    }
    const DWORD start = GetTickCount();
    // With the right to write it as well: a file that can't be written (on a read-only volume,
    // which may take a delete and keep the file) is not deleted, only refused where it is.
    for (;;) {
        handle_ = framework::UniqueFileHandle(
            CreateFileA(path, DELETE | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0,
                        nullptr, OPEN_EXISTING, 0, nullptr));
        if (handle_) {
            return Result::Held;
        }
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) {
            return Result::Unavailable;
        }
        if (GetTickCount() - start >= kBusyWait) {
            return Result::InUse;
        }
        Sleep(kBusyRetry);
    }
}

bool DocumentHold::Stamp(FileStamp& stamp) const {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle_.get(), &information)) {
        return false;
    }
    stamp.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    stamp.lastWrite = information.ftLastWriteTime;
    return true;
}

DocumentHold::Deletion DocumentHold::Delete() {
    if (FaultInjected(FaultSite::Delete)) {
        handle_.reset();
        return Deletion::Refused;
    }
    const SetInformationFile setInformation = FindSetInformationFile();
    if (!handle_ || setInformation == nullptr) {
        // Not held (no right to delete it), or not a system this module runs on: never a delete
        // that another handle could keep pending, so the file stays.
        handle_.reset();
        return Deletion::Refused;
    }
    IoStatus status = {};
    DispositionInformation disposition = {TRUE};
    const LONG marked = setInformation(handle_.get(), &status, &disposition, sizeof(disposition),
                                       kFileDispositionInformation);
    handle_.reset();
    if (marked < 0) {
        return Deletion::Refused;
    }
    // A handle that shares nothing is let go soon, as a rule: a while, then the file counts as
    // staying.
    const DWORD start = GetTickCount();
    while (!Gone(path_)) {
        if (GetTickCount() - start >= kBusyWait) {
            return Deletion::Stayed;
        }
        Sleep(kBusyRetry);
    }
    return Deletion::Gone;
}

} // namespace eolwise
