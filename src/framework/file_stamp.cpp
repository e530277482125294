#include "framework/file_stamp.h"

#include <winternl.h>

namespace framework {
namespace {

// The native calls every Windows since NT 4 exports: they give the change time, which the
// Win32 file API of Windows XP never shows. Looked up when first needed rather than imported.
using QueryFullAttributes = NTSTATUS(NTAPI*)(POBJECT_ATTRIBUTES, PFILE_NETWORK_OPEN_INFORMATION);
using QueryInformation = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                          FILE_INFORMATION_CLASS);

struct NativeCalls {
    QueryFullAttributes queryFullAttributes = nullptr;
    QueryInformation queryInformation = nullptr;
};

const NativeCalls& Native() {
    static const NativeCalls calls = [] {
        NativeCalls found;
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll != nullptr) {
            found.queryFullAttributes = reinterpret_cast<QueryFullAttributes>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryFullAttributesFile")));
            found.queryInformation = reinterpret_cast<QueryInformation>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
        }
        return found;
    }();
    return calls;
}

ULONGLONG AsNumber(const LARGE_INTEGER& value) {
    return static_cast<ULONGLONG>(value.QuadPart);
}

} // namespace

bool StampByName(const std::wstring& verbatim, FileStamp* stamp, DWORD* attributes) {
    const QueryFullAttributes query = Native().queryFullAttributes;
    constexpr std::wstring_view kVerbatim = L"\\\\?\\";
    if (query == nullptr || verbatim.compare(0, kVerbatim.size(), kVerbatim) != 0 ||
        verbatim.size() > 0x7FFF) {
        return false;
    }
    // The verbatim prefix is the native one, "\??\", written for Win32.
    std::wstring name = verbatim;
    name[1] = L'?';
    name[2] = L'?';
    UNICODE_STRING text;
    text.Buffer = &name[0];
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    FILE_NETWORK_OPEN_INFORMATION information;
    if (!NT_SUCCESS(query(&object, &information))) {
        return false;
    }
    stamp->size = AsNumber(information.EndOfFile);
    stamp->lastWrite = AsNumber(information.LastWriteTime);
    stamp->change = AsNumber(information.ChangeTime);
    stamp->creation = AsNumber(information.CreationTime);
    if (attributes != nullptr) {
        *attributes = information.FileAttributes;
    }
    return true;
}

bool StampByHandle(HANDLE file, FileStamp* stamp, ULONGLONG* index) {
    const QueryInformation query = Native().queryInformation;
    if (query == nullptr) {
        return false;
    }
    IO_STATUS_BLOCK status;
    FILE_BASIC_INFORMATION basic;
    FILE_STANDARD_INFORMATION standard;
    FILE_INTERNAL_INFORMATION internal;
    if (!NT_SUCCESS(query(file, &status, &basic, sizeof basic, FileBasicInformation)) ||
        !NT_SUCCESS(query(file, &status, &standard, sizeof standard, FileStandardInformation)) ||
        !NT_SUCCESS(query(file, &status, &internal, sizeof internal, FileInternalInformation))) {
        return false;
    }
    stamp->size = AsNumber(standard.EndOfFile);
    stamp->lastWrite = AsNumber(basic.LastWriteTime);
    stamp->change = AsNumber(basic.ChangeTime);
    stamp->creation = AsNumber(basic.CreationTime);
    *index = AsNumber(internal.IndexNumber);
    return true;
}

ULONGLONG TimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool Settled(const FileStamp& stamp, ULONGLONG now, bool folder) {
    return (!folder || stamp.change != 0) && stamp.lastWrite + kFileTimeGrain < now &&
           stamp.change + kFileTimeGrain < now;
}

} // namespace framework
