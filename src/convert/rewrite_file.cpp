#include "convert/rewrite_file.h"

#include "convert/binary_content.h"
#include "convert/line_ending_transforms.h"
#include "framework/fault_injection.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/message_box.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace eolwise {

namespace {

using framework::FaultInjected;
using framework::FaultSite;
using framework::File;
using framework::FileException;

// Counts are 32-bit and the output area is twice the input.
constexpr std::uint64_t kLargestConvertible = 0x7FFFFFFFu;

using Buffer = std::unique_ptr<unsigned char[]>;

struct TemporaryPath {
    std::string path;
    // The name beside the document, not one the system made for us.
    bool beside;
};

// A name in the system's temporary folder, else the document's path with ".tmp" appended.
TemporaryPath MakeTemporaryPath(const char* documentPath) {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length != 0 && length < MAX_PATH) {
        char name[MAX_PATH];
        if (GetTempFileNameA(folder, "eolw", 0, name) != 0) {
            return {name, false};
        }
    }
    return {std::string(documentPath) + ".tmp", true};
}

BOOL CopyWholeFile(const char* from, const char* to, BOOL failIfExists, FaultSite site) {
    if (FaultInjected(site)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return CopyFileA(from, to, failIfExists);
}

bool DeletePath(const std::string& path) {
    if (FaultInjected(FaultSite::Delete)) {
        return false;
    }
    return DeleteFileA(path.c_str()) != FALSE;
}

Buffer Allocate(std::size_t size) {
    if (FaultInjected(FaultSite::Allocate)) {
        return nullptr;
    }
    return Buffer(new (std::nothrow) unsigned char[size]);
}

void Tell(const std::string& text) {
    framework::ShowMessageBox(text.c_str(), MB_OK);
}

// Copies the document to the temporary path. A fallback name that is already taken belongs to
// the user and is never replaced; a name the system made for us is an empty file to replace.
bool CopyToTemporary(const char* documentPath, const TemporaryPath& temporary) {
    const bool takenBefore =
        temporary.beside && GetFileAttributesA(temporary.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (CopyWholeFile(documentPath, temporary.path.c_str(), temporary.beside, FaultSite::Copy)) {
        return true;
    }
    const DWORD error = GetLastError();
    Tell("Failed to copy to temporary file " + temporary.path + " - error " +
         std::to_string(static_cast<int>(error)));
    if (!takenBefore && error != ERROR_FILE_EXISTS) {
        DeletePath(temporary.path);
    }
    return false;
}

// The copy takes the document's attributes; a read-only temporary file could not be deleted.
void ClearReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

// The converted bytes, or the saved ones where no transform applies.
struct Converted {
    const unsigned char* bytes;
    std::uint32_t count;
};

Converted Convert(LineEndingMode mode, const unsigned char* input, std::uint32_t n,
                  unsigned char* output) {
    switch (mode) {
    case LineEndingMode::Unix:
        return {output, ConvertToUnix(input, n, output)};
    case LineEndingMode::Windows:
        return {output, ConvertToWindows(input, n, output)};
    default:
        return {input, n};
    }
}

enum class Outcome {
    LeftAsSaved, // the document was not touched
    Replaced,    // it holds the converted content
    Restored,    // a failure after it was touched, and the saved content is back in it
    Lost,        // the saved content is only in the temporary file now
};

// Reads the saved content from the temporary copy, and only then replaces the document with its
// conversion: every failure up to the delete leaves the document as saved.
Outcome ReplaceDocument(const char* documentPath, const std::string& temporaryPath,
                        LineEndingMode mode) {
    bool touched = false;
    try {
        Buffer input;
        Buffer output;
        std::uint32_t n = 0;
        {
            File saved;
            saved.Open(temporaryPath.c_str(), File::modeRead);
            const std::uint64_t length = saved.GetLength();
            if (length > kLargestConvertible) {
                Tell("The file " + std::string(documentPath) +
                     " is too large to convert. It was left as saved.");
                return Outcome::LeftAsSaved;
            }
            const auto size = static_cast<std::uint32_t>(length);
            input = Allocate(size);
            output = input ? Allocate(2 * static_cast<std::size_t>(size)) : nullptr;
            if (!output) {
                Tell("There is not enough memory to convert the file " + std::string(documentPath) +
                     ". It was left as saved.");
                return Outcome::LeftAsSaved;
            }
            n = saved.Read(input.get(), size);
            saved.Close();
        }
        if (IsBinaryContent(input.get(), n)) {
            return Outcome::LeftAsSaved;
        }
        const Converted converted = Convert(mode, input.get(), n, output.get());

        touched = DeletePath(documentPath);
        File document;
        document.Open(documentPath, File::modeCreate | File::modeWrite);
        touched = true;
        document.Write(converted.bytes, converted.count);
        document.Close();
        return Outcome::Replaced;
    } catch (const FileException& e) {
        e.ReportError(MB_OK);
    }
    // A failure before the delete, or a document whose delete and recreation both failed: it
    // still holds the saved content, and a copy over it could only change its attributes.
    if (!touched) {
        return Outcome::LeftAsSaved;
    }
    if (!CopyWholeFile(temporaryPath.c_str(), documentPath, FALSE, FaultSite::CopyBack)) {
        Tell("The file " + std::string(documentPath) +
             " could not be restored. Its saved content is in " + temporaryPath + ".");
        return Outcome::Lost;
    }
    return Outcome::Restored;
}

} // namespace

void RewriteFile(const char* documentPath, LineEndingMode mode) {
    if (mode == LineEndingMode::Default) {
        return;
    }
    const TemporaryPath temporary = MakeTemporaryPath(documentPath);
    if (!CopyToTemporary(documentPath, temporary)) {
        return;
    }
    ClearReadOnly(temporary.path);
    if (ReplaceDocument(documentPath, temporary.path, mode) != Outcome::Lost) {
        DeletePath(temporary.path);
    }
}

} // namespace eolwise
