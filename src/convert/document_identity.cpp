#include "convert/document_identity.h"

#include "framework/fault_injection.h"
#include "framework/file_code_page.h"
#include "framework/owners.h"

#include <sddl.h>

namespace eolwise {

namespace {

// What the text conversions hand out, freed even when a copy of it throws.
struct LocalFreer {
    static void Close(void* memory) { LocalFree(memory); }
};
using UniqueLocal = framework::UniqueValue<void*, nullptr, LocalFreer>;

// Encrypted too: a document made again without it would lie on the disk in the clear.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_ENCRYPTED;

// The path with its last part as the folder spells it, or the path as given when the file can't
// be found. False when that spelling has a character that the code page in which the file
// functions read names can't hold exactly: near letters or "?" would name no file, or another.
bool SpelledOnDisk(const char* path, std::string& spelled) {
    spelled = path;
    const UINT codePage = framework::FileCodePage();
    std::wstring wide;
    WIN32_FIND_DATAW found;
    const HANDLE find = framework::WidenExactly(spelled, codePage, wide)
                            ? FindFirstFileW(wide.c_str(), &found)
                            : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(find);
    std::string name;
    if (!framework::NarrowExactly(found.cFileName, codePage, name)) {
        return false;
    }
    const std::size_t slash = spelled.find_last_of("\\/:");
    spelled.resize(slash == std::string::npos ? 0 : slash + 1);
    spelled += name;
    return true;
}

// A file that went, or one on a volume that keeps no DACL (some network shares say so; FAT gives
// one that lets everyone in), has none to carry over.
bool NothingToKeep(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

} // namespace

bool DocumentIdentity::Read(const char* path, DWORD& error) {
    error = ERROR_SUCCESS;
    security_.clear();
    attributes_ = FILE_ATTRIBUTE_NORMAL;
    if (!SpelledOnDisk(path, path_)) {
        error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    SetAttributes(attributes);
    if (FaultInjected(framework::FaultSite::ReadSecurity)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    DWORD size = 0;
    GetFileSecurityA(path_.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    security_.resize(size);
    if (size == 0 || !GetFileSecurityA(path_.c_str(), DACL_SECURITY_INFORMATION, security_.data(),
                                       size, &size)) {
        error = GetLastError();
        security_.clear();
        return NothingToKeep(error);
    }
    return true;
}

PSECURITY_DESCRIPTOR DocumentIdentity::security() const {
    return security_.empty() ? nullptr : const_cast<unsigned char*>(security_.data());
}

std::string DocumentIdentity::SecurityText() const {
    if (security_.empty()) {
        return std::string();
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            security(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return std::string();
    }
    const UniqueLocal owner(text);
    return text;
}

bool DocumentIdentity::SetSecurityText(const std::string& text) {
    security_.clear();
    if (text.empty()) {
        return true;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, &size)) {
        return false;
    }
    const UniqueLocal owner(descriptor);
    const auto* bytes = static_cast<const unsigned char*>(descriptor);
    security_.assign(bytes, bytes + size);
    return true;
}

framework::UniqueFileHandle DocumentIdentity::CreateNew(const std::string& path) const {
    SECURITY_ATTRIBUTES made = {sizeof(made), security(), FALSE};
    return framework::UniqueFileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0,
                                                   made.lpSecurityDescriptor ? &made : nullptr,
                                                   CREATE_NEW, attributes_, nullptr));
}

void DocumentIdentity::SetAttributes(DWORD attributes) {
    attributes_ = attributes & kKeptAttributes;
    if (attributes_ == 0) {
        attributes_ = FILE_ATTRIBUTE_NORMAL;
    }
}

} // namespace eolwise
