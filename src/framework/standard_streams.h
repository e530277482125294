#pragma once

// The standard streams of a console program: text for an output handle, held until the end or
// a flush, and the whole of the input.

#include <windows.h>

#include <string>

namespace framework {

// UTF-8 text for a standard handle: written as UTF-16 to a console, which shows it in any code
// page, and as its bytes to a file or a pipe.
class StandardStream {
public:
    explicit StandardStream(DWORD which) : handle_(GetStdHandle(which)) {}
    StandardStream(const StandardStream&) = delete;
    StandardStream& operator=(const StandardStream&) = delete;
    ~StandardStream() { Flush(); }

    StandardStream& operator<<(const std::string& text) {
        text_ += text;
        return *this;
    }

    void Flush();

private:
    HANDLE handle_;
    std::string text_;
};

// Every byte of the standard input, to its end or the first failed read.
std::string ReadStandardInput();

} // namespace framework
