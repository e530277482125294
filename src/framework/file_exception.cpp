/*
 * Sorts Win32 error codes into coarse causes and words each cause as a sentence that names the
 * file. ThrowLastError passes the thread's last error through CauseFromOsError and keeps the code
 * beside the cause, because several codes can share one cause. Message later puts the file's name
 * into the sentence that Wording picks, and ReportError shows the result.
 */
#include "framework/file_exception.h"

#include "framework/file_code_page.h"
#include "framework/message_box.h"

#include <new>

namespace framework {

namespace {

struct ErrorCause {
    DWORD osError;
    FileException::Cause cause;
};

// Each code appears once, so the order of the rows doesn't matter to the search. A code without a
// row ends up as Generic.
constexpr ErrorCause kErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, FileException::Cause::FileNotFound},
    {ERROR_PATH_NOT_FOUND, FileException::Cause::BadPath},
    {ERROR_INVALID_DRIVE, FileException::Cause::BadPath},
    {ERROR_BAD_NETPATH, FileException::Cause::BadPath},
    {ERROR_BAD_PATHNAME, FileException::Cause::BadPath},
    {ERROR_INVALID_NAME, FileException::Cause::BadPath},
    {ERROR_FILENAME_EXCED_RANGE, FileException::Cause::BadPath},
    {ERROR_DIRECTORY, FileException::Cause::BadPath},
    {ERROR_TOO_MANY_OPEN_FILES, FileException::Cause::TooManyOpenFiles},
    {ERROR_ACCESS_DENIED, FileException::Cause::AccessDenied},
    {ERROR_WRITE_PROTECT, FileException::Cause::AccessDenied},
    {ERROR_CURRENT_DIRECTORY, FileException::Cause::AccessDenied},
    {ERROR_INVALID_HANDLE, FileException::Cause::InvalidFile},
    {ERROR_CANNOT_MAKE, FileException::Cause::DirectoryFull},
    {ERROR_SEEK, FileException::Cause::BadSeek},
    {ERROR_NEGATIVE_SEEK, FileException::Cause::BadSeek},
    {ERROR_NOT_READY, FileException::Cause::HardIO},
    {ERROR_CRC, FileException::Cause::HardIO},
    {ERROR_SECTOR_NOT_FOUND, FileException::Cause::HardIO},
    {ERROR_WRITE_FAULT, FileException::Cause::HardIO},
    {ERROR_READ_FAULT, FileException::Cause::HardIO},
    {ERROR_GEN_FAILURE, FileException::Cause::HardIO},
    {ERROR_IO_DEVICE, FileException::Cause::HardIO},
    {ERROR_SHARING_VIOLATION, FileException::Cause::SharingViolation},
    {ERROR_LOCK_VIOLATION, FileException::Cause::LockViolation},
    {ERROR_DISK_FULL, FileException::Cause::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileException::Cause::DiskFull},
    {ERROR_HANDLE_EOF, FileException::Cause::EndOfFile},
};

// %s stands for the file's name.
const char* Wording(FileException::Cause cause) {
    // Each sentence must hold %s, since Message cuts the text there without checking that it was
    // found. The switch names every cause and has no default, which lets a compiler warn when a
    // new cause lacks a sentence.
    switch (cause) {
    case FileException::Cause::FileNotFound:
        return "The file %s could not be found.";
    case FileException::Cause::BadPath:
        return "The path %s is not valid, or a folder on it does not exist.";
    case FileException::Cause::TooManyOpenFiles:
        return "Too many files are open to open %s.";
    case FileException::Cause::AccessDenied:
        return "Access to the file %s was denied.";
    case FileException::Cause::InvalidFile:
        return "The file %s was not open when it was used.";
    case FileException::Cause::DirectoryFull:
        return "The folder cannot take another file such as %s.";
    case FileException::Cause::BadSeek:
        return "A position in the file %s could not be reached.";
    case FileException::Cause::HardIO:
        return "The device that holds %s reported an error.";
    case FileException::Cause::SharingViolation:
        return "The file %s is in use by another program.";
    case FileException::Cause::LockViolation:
        return "A part of the file %s is locked by another program.";
    case FileException::Cause::DiskFull:
        return "The disk is full: the file %s could not be written.";
    case FileException::Cause::EndOfFile:
        return "The file %s ended sooner than expected.";
    // Generic shares the closing sentence with a value outside the enumeration.
    case FileException::Cause::Generic:
        break;
    }
    return "The file %s could not be used.";
}

} // namespace

FileException::Cause FileException::CauseFromOsError(DWORD osError) {
    for (const ErrorCause& entry : kErrorCauses) {
        if (entry.osError == osError) {
            return entry.cause;
        }
    }
    return Cause::Generic;
}

void FileException::ThrowLastError(const std::string& fileName) {
    // Read before anything else runs, because a later system call could overwrite the thread's
    // last error.
    const DWORD error = GetLastError();
    throw FileException(CauseFromOsError(error), error, fileName);
}

std::string FileException::Message() const {
    const std::string wording = Wording(cause_);
    const std::size_t at = wording.find("%s");
    // The name is kept as the file functions read it, which may be the OEM code page, so it is
    // converted only for display.
    const std::string name = fileName_.empty() ? std::string("(unnamed)") : AsShown(fileName_);
    // The name is joined in rather than formatted, so a percent sign in it stays plain text. With
    // a.txt and "The file %s could not be found.", at is 9 and the text resumes at 11, after the
    // two characters of the marker.
    return wording.substr(0, at) + name + wording.substr(at + 2);
}

int FileException::ReportError(UINT type) const noexcept {
    // Message() allocates strings, and an exception that left this noexcept function would end the
    // process.
    try {
        return ShowMessageBox(Message().c_str(), type);
    } catch (const std::bad_alloc&) {
        // A literal needs no allocation, so it can be passed on even when memory has run out.
        return ShowMessageBox(
            "A file operation failed, and there is not enough memory to say more.", type);
    }
}

} // namespace framework
