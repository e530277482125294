#pragma once

// The one exception that File raises: why a file operation failed, on which file, and the
// system's own error code.

#include <windows.h>

#include <string>

namespace framework {

class FileException {
public:
    enum class Cause {
        Generic,
        FileNotFound,
        BadPath,
        TooManyOpenFiles,
        AccessDenied,
        InvalidFile,
        DirectoryFull,
        BadSeek,
        HardIO,
        SharingViolation,
        LockViolation,
        DiskFull,
        EndOfFile,
    };

    FileException(Cause cause, DWORD osError, std::string fileName)
        : cause_(cause), osError_(osError), fileName_(std::move(fileName)) {}

    // The cause that a system error code stands for.
    static Cause CauseFromOsError(DWORD osError);

    // Raises the exception for the error that GetLastError holds now.
    [[noreturn]] static void ThrowLastError(const std::string& fileName);

    Cause cause() const { return cause_; }
    DWORD osError() const { return osError_; }
    const std::string& fileName() const { return fileName_; }

    // The text the report shows: what went wrong, with the file's name as a message box shows it.
    std::string Message() const;

    // Shows Message() in a modal message box and returns the button pressed. Never throws.
    int ReportError(UINT type = MB_OK) const noexcept;

private:
    Cause cause_;
    DWORD osError_;
    std::string fileName_;
};

} // namespace framework
