#include "convert/own_files.h"

#include "framework/fault_injection.h"
#include "framework/file_exception.h"
#include "framework/process_user.h"

#include <sddl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eolwise {

namespace {

constexpr char kPrefix[] = "eol";
// Numbers run from 1 to 0xFFFF, so %X prints at most the four digits that IsOwnName accepts.
constexpr unsigned kNumbers = 0xFFFF;

bool SameLetters(const char* a, const char* b, std::size_t count) {
    return _strnicmp(a, b, count) == 0;
}

} // namespace

StepResult PrivateSecurity::Make(bool folder) {
    DWORD error = ERROR_SUCCESS;
    std::string user;
    if (!framework::ReadProcessUserSid(user, error)) {
        return StepResult::Failed(error);
    }
    // Protected: nothing is inherited from the folder. The owner is the user even where the
    // process's default owner is another (an elevated token's is the administrators).
    const char* const inherit = folder ? "OICI" : "";
    const std::string text =
        "O:" + user + "D:P(A;" + inherit + ";FA;;;" + user + ")(A;" + inherit + ";FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return StepResult::LastError();
    }
    descriptor_.reset(descriptor);
    return StepResult::Done();
}

std::string TemporaryFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    // A name of ours takes up to 12 characters; Windows' own temporary names 14, and a folder
    // that leaves less is refused by them (Wine can crash on one): the same room is kept.
    if (length == 0 || length + 14 > MAX_PATH) {
        return std::string();
    }
    return std::string(folder, length);
}

OwnNames::OwnNames(const std::string& folder, const char* extension)
    : folder_(folder), extension_(extension),
      first_((GetTickCount() ^ (GetCurrentProcessId() << 5)) % kNumbers + 1), number_(first_) {
    Spell();
}

bool OwnNames::Next() {
    // Steps up by one and wraps from 0xFFFF to 1, never giving 0; back at first_, the round is
    // complete.
    number_ = number_ % kNumbers + 1;
    Spell();
    return number_ != first_;
}

void OwnNames::Spell() {
    char name[16];
    std::snprintf(name, sizeof name, "%s%X", kPrefix, number_);
    current_ = folder_ + name + extension_;
}

void CreateOwnFile(OwnNames& names, PSECURITY_DESCRIPTOR security, framework::File& file) {
    for (;;) {
        try {
            file.Open(names.Current().c_str(),
                      framework::File::modeCreate | framework::File::modeNoReplace |
                          framework::File::modeReadWrite,
                      security);
            return;
        } catch (const framework::FileException& e) {
            // Only a taken name is worth another try; any other error would likely recur with each
            // number.
            if (e.osError() != ERROR_FILE_EXISTS || !names.Next()) {
                throw;
            }
        }
    }
}

bool OwnedByUser(HANDLE file) {
    DWORD size = 0;
    GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    std::string user;
    DWORD error = ERROR_SUCCESS;
    if (size == 0 ||
        !GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data(), size,
                                 &size) ||
        !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr ||
        !framework::ReadProcessUserSid(user, error)) {
        return false;
    }
    PSID sid = nullptr;
    if (ConvertStringSidToSidA(user.c_str(), &sid)) {
        const framework::UniqueLocal<PSID> owned(sid);
        if (EqualSid(owner, sid)) {
            return true;
        }
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    const framework::UniqueHandle held(token);
    unsigned char data[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_OWNER)];
    DWORD got = 0;
    return GetTokenInformation(token, TokenOwner, data, sizeof data, &got) &&
           EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(data)->Owner);
}

bool DeleteOwnFile(const std::string& path) {
    if (framework::FaultInjected(framework::FaultSite::Delete)) {
        return false;
    }
    return DeleteFileA(path.c_str()) != FALSE;
}

bool IsOwnName(const std::string& path, const std::string& folder, const char* extension) {
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t tail = std::strlen(extension);
    // The length test comes first because the offsets below rely on it, and it leaves room for at
    // least one digit.
    if (folder.empty() || path.size() < folder.size() + prefix + 1 + tail ||
        !SameLetters(path.c_str(), folder.c_str(), folder.size()) ||
        !SameLetters(path.c_str() + folder.size(), kPrefix, prefix) ||
        !SameLetters(path.c_str() + path.size() - tail, extension, tail)) {
        return false;
    }
    const std::size_t begin = folder.size() + prefix;
    const std::size_t digits = path.size() - tail - begin;
    if (digits < 1 || digits > 4) {
        return false;
    }
    for (std::size_t at = begin; at < begin + digits; ++at) {
        // A backslash is no hex digit, so paths into subfolders fail here; the cast keeps bytes
        // above 127 from becoming negative arguments.
        if (!std::isxdigit(static_cast<unsigned char>(path[at]))) {
            return false;
        }
    }
    return true;
}

bool IsBesideName(const std::string& path, const std::string& document) {
    return !document.empty() && path.size() == document.size() + 4 &&
           SameLetters(path.c_str(), document.c_str(), document.size()) &&
           SameLetters(path.c_str() + document.size(), ".tmp", 4);
}

} // namespace eolwise
