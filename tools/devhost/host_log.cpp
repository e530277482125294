#include "host_log.h"

#include "host/devstudio.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstdarg>
#include <cstdio>

namespace devhost {

namespace {

// The window watcher reports from its own thread. The section lives as long as the process.
struct LogSection {
    LogSection() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
};

class LogLock {
public:
    LogLock() { EnterCriticalSection(&Section()); }
    ~LogLock() { LeaveCriticalSection(&Section()); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    // Built on first use, so a report made while other statics are still being set up finds the
    // section ready.
    static CRITICAL_SECTION& Section() {
        static LogSection log;
        return log.section;
    }
};

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

bool g_echo = true;

} // namespace

void Report(const char* format, ...) {
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 4095 characters and its terminator. Formatting needs no lock, as the
    // buffer is the caller thread's own.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    const LogLock lock;
    Lines().emplace_back(line);
    if (g_echo) {
        std::printf("%s\n", line);
        // Flushed per line, so the output is complete up to the last report even if the process
        // dies.
        std::fflush(stdout);
    }
}

std::vector<std::string> ReportedLines() {
    const LogLock lock;
    // Returns a copy, made before the lock is released, so the caller can read it while other
    // threads report.
    return Lines();
}

void ClearReported() {
    const LogLock lock;
    Lines().clear();
}

void SetEcho(bool echo) {
    g_echo = echo;
}

// Keeps a report on one line: a, newline, b becomes "a\nb" with a visible backslash and n.
// Characters without a case pass unchanged.
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Narrow(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    // A length of -1 makes the size include the terminator: "ab" gives 3, and the last resize
    // trims it to 2. A failed conversion gives 0; the one-byte buffer then trims to an empty
    // string.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

std::string HResultText(HRESULT hr) {
    switch (hr) {
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_NOINTERFACE:
        return "E_NOINTERFACE";
    case E_POINTER:
        return "E_POINTER";
    case E_FAIL:
        return "E_FAIL";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    case CONNECT_E_NOCONNECTION:
        return "CONNECT_E_NOCONNECTION";
    case DISP_E_UNKNOWNNAME:
        return "DISP_E_UNKNOWNNAME";
    case DISP_E_MEMBERNOTFOUND:
        return "DISP_E_MEMBERNOTFOUND";
    case DISP_E_EXCEPTION:
        return "DISP_E_EXCEPTION";
    case DISP_E_TYPEMISMATCH:
        return "DISP_E_TYPEMISMATCH";
    case DISP_E_PARAMNOTFOUND:
        return "DISP_E_PARAMNOTFOUND";
    case DISP_E_BADPARAMCOUNT:
        return "DISP_E_BADPARAMCOUNT";
    default: {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
        return text;
    }
    }
}

std::string GuidName(REFIID iid) {
    if (iid == IID_IUnknown) {
        return "IUnknown";
    }
    if (iid == IID_IDispatch) {
        return "IDispatch";
    }
    if (iid == __uuidof(eolwise::IApplication)) {
        return "IApplication";
    }
    if (iid == __uuidof(eolwise::IApplicationEvents)) {
        return "IApplicationEvents";
    }
    if (iid == __uuidof(eolwise::IDebuggerEvents)) {
        return "IDebuggerEvents";
    }
    if (iid == IID_IConnectionPointContainer) {
        return "IConnectionPointContainer";
    }
    // The braced form of a GUID is 38 characters plus terminator, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(iid, text, 40);
    return Narrow(text);
}

} // namespace devhost
