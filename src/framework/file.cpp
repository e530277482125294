#include "framework/file.h"

#include "framework/fault_injection.h"
#include "framework/file_exception.h"

#include <winternl.h>

namespace framework {

namespace {
// One flag for the whole process: it holds for every File, already open or not.
bool g_skipFlushes = false;
}

void SkipFlushes(bool skip) {
    g_skipFlushes = skip;
}

bool FlushesSkipped() {
    return g_skipFlushes;
}

void File::Open(const char* path, unsigned flags, PSECURITY_DESCRIPTOR security, DWORD attributes) {
    Close();
    path_ = path;
    const bool readWrite = (flags & modeReadWrite) != 0;
    const bool write = readWrite || (flags & modeWrite) != 0;
    const bool create = (flags & modeCreate) != 0;
    const DWORD disposition = !create                        ? OPEN_EXISTING
                              : (flags & modeNoReplace) != 0 ? CREATE_NEW
                                                             : CREATE_ALWAYS;
    if (FaultInjected(FaultSite::Open)) {
        Fail(ERROR_ACCESS_DENIED);
    }
    if (security != nullptr && FaultInjected(FaultSite::ApplySecurity)) {
        Fail(ERROR_INVALID_SECURITY_DESCR);
    }
    // Some systems let a privileged user write a read-only file; the attribute must still hold.
    const DWORD existing = GetFileAttributesA(path);
    if (write && disposition != CREATE_NEW && existing != INVALID_FILE_ATTRIBUTES &&
        (existing & FILE_ATTRIBUTE_READONLY) != 0) {
        Fail(ERROR_ACCESS_DENIED);
    }
    SECURITY_ATTRIBUTES made = {sizeof(made), security, FALSE};
    handle_ = UniqueFileHandle(
        CreateFileA(path,
                    readWrite ? GENERIC_READ | GENERIC_WRITE
                    : write   ? GENERIC_WRITE
                              : GENERIC_READ,
                    (flags & shareAll) != 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                    : (flags & shareRead) != 0 ? FILE_SHARE_READ
                                               : 0,
                    security != nullptr ? &made : nullptr, disposition, attributes, nullptr));
    if (!handle_) {
        Fail();
    }
}

std::uint64_t File::GetLength() const {
    if (FaultInjected(FaultSite::Length)) {
        Fail(ERROR_READ_FAULT);
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle_.get(), &high);
    // INVALID_FILE_SIZE is also a real low half, as in a file of 0xFFFFFFFF bytes, so the last
    // error has to tell the two apart.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        Fail();
    }
    // A file of 5 GiB has high 1 and low 0x40000000, which make 0x140000000.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint32_t File::Read(void* buffer, std::uint32_t count) {
    if (FaultInjected(FaultSite::Read)) {
        Fail(ERROR_READ_FAULT);
    }
    DWORD read = 0;
    if (!ReadFile(handle_.get(), buffer, count, &read, nullptr)) {
        Fail();
    }
    return read;
}

void File::ReadExactly(void* buffer, std::uint32_t count) {
    if (Read(buffer, count) != count) {
        Fail(ERROR_HANDLE_EOF);
    }
}

void File::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) {
    const std::uint64_t stand = Position();
    SeekTo(offset);
    ReadExactly(buffer, count);
    SeekTo(stand);
}

std::uint64_t File::Position() const {
    LONG high = 0;
    const DWORD low = SetFilePointer(handle_.get(), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        Fail();
    }
    return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

void File::SeekToBegin() {
    if (FaultInjected(FaultSite::Seek)) {
        Fail(ERROR_SEEK);
    }
    LONG high = 0;
    if (SetFilePointer(handle_.get(), 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
        Fail();
    }
}

void File::SeekTo(std::uint64_t offset) {
    if (FaultInjected(FaultSite::Seek)) {
        Fail(ERROR_SEEK);
    }
    LONG high = static_cast<LONG>(offset >> 32);
    if (SetFilePointer(handle_.get(), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
        Fail();
    }
}

void File::Write(const void* buffer, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    if (FaultInjected(FaultSite::Write)) {
        Fail(ERROR_DISK_FULL);
    }
    DWORD written = 0;
    if (!WriteFile(handle_.get(), buffer, count, &written, nullptr)) {
        Fail();
    }
    // WriteFile reported success here, so there is no last error to raise and the cause is given
    // outright.
    if (written != count) {
        Fail(ERROR_DISK_FULL);
    }
}

void File::SetEndHere() {
    if (FaultInjected(FaultSite::Truncate)) {
        Fail(ERROR_ACCESS_DENIED);
    }
    // After SeekToBegin and a Write of 10 bytes into a file of 100, the file ends at 10.
    if (!SetEndOfFile(handle_.get())) {
        Fail();
    }
}

void File::Flush() {
    if (FaultInjected(FaultSite::Flush)) {
        Fail(ERROR_WRITE_FAULT);
    }
    // The hook has been asked by now, so an injected failure is raised even while flushes are
    // skipped.
    if (!g_skipFlushes && !FlushFileBuffers(handle_.get())) {
        Fail();
    }
}

std::uint64_t File::Index() const {
    // Asked of the file alone: the whole information asks its volume for its serial number too,
    // a round of calls that, under Wine, costs more than a small save's own file steps.
    using QueryInformationFile = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    static const QueryInformationFile query =
        reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK status = {};
    LARGE_INTEGER index = {};
    // A negative status is a failure; then, or when the entry point is not found, the index comes
    // from GetFileInformationByHandle below.
    if (query != nullptr &&
        query(handle_.get(), &status, &index, sizeof index, kFileInternalInformation) >= 0) {
        return static_cast<std::uint64_t>(index.QuadPart);
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle_.get(), &information)) {
        Fail();
    }
    return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
           information.nFileIndexLow;
}

void File::Close() {
    if (!handle_) {
        return;
    }
    const bool injected = FaultInjected(FaultSite::Close);
    // The handle goes whatever CloseHandle says: a failed close leaves nothing to close later.
    if (!CloseHandle(handle_.release())) {
        Fail();
    }
    if (injected) {
        Fail(ERROR_WRITE_FAULT);
    }
}

// Call it straight after the failed call: another system call in between could replace the
// thread's last error.
void File::Fail() const {
    FileException::ThrowLastError(path_);
}

void File::Fail(DWORD error) const {
    throw FileException(FileException::CauseFromOsError(error), error, path_);
}

} // namespace framework
