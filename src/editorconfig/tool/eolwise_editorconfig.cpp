// eolwise-editorconfig [-f NAME] [-b VERSION] [-v | --version] [-h | --help] PATH...
// Prints the properties that the .editorconfig files give each path, as the EditorConfig core's
// command line does: key=value lines, a [PATH] line before each path's when there are several,
// messages on the error stream and exit code 1 on an error. A PATH of "-" reads paths, one a
// line, from the input.

#include "editorconfig/code_points.h"
#include "editorconfig/property_lookup.h"
#include "framework/standard_streams.h"

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using eolwise::editorconfig::kEditorConfigVersion;
using eolwise::editorconfig::LookupOptions;
using eolwise::editorconfig::LookupResult;
using eolwise::editorconfig::LookupStatus;
using eolwise::editorconfig::Version;

constexpr char kUsage[] =
    "Usage: eolwise-editorconfig [OPTIONS] FILEPATH1 [FILEPATH2 FILEPATH3 ...]\n"
    "FILEPATH can be a hyphen (-) if you want to path(s) to be read from stdin.\n"
    "\n"
    "-f                 Specify conf filename other than \".editorconfig\".\n"
    "-b                 Specify version (used by devs to test compatibility).\n"
    "-h OR --help       Print this help message.\n"
    "-v OR --version    Display version information.\n";

using Stream = framework::StandardStream;

std::string VersionLine() {
    const Version& v = kEditorConfigVersion;
    return "EditorConfig Eolwise Version " + std::to_string(v.major) + "." +
           std::to_string(v.minor) + "." + std::to_string(v.patch) + "\n";
}

// A number as the reference core reads one: leading blanks, a sign, digits up to the first
// other character; none gives 0.
int ReadNumber(const std::wstring& text) {
    size_t i = text.find_first_not_of(L" \t\r\n\v\f");
    if (i == std::wstring::npos) {
        return 0;
    }
    bool negative = false;
    if (text[i] == L'+' || text[i] == L'-') {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// "X.Y.Z", any part missing reading as 0; false for more than three parts. Empty parts don't
// count, as in the reference core.
bool ParseVersion(const std::wstring& text, Version* version) {
    std::vector<std::wstring> parts;
    for (size_t start = 0; start <= text.size();) {
        const size_t dot = text.find(L'.', start);
        const size_t end = dot == std::wstring::npos ? text.size() : dot;
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (parts.size() > 3) {
        return false;
    }
    int* const fields[] = {&version->major, &version->minor, &version->patch};
    *version = Version{};
    for (size_t k = 0; k < parts.size(); ++k) {
        *fields[k] = ReadNumber(parts[k]);
    }
    return true;
}

bool Greater(const Version& a, const Version& b) {
    if (a.major != b.major) {
        return a.major > b.major;
    }
    if (a.minor != b.minor) {
        return a.minor > b.minor;
    }
    return a.patch > b.patch;
}

// The paths that the input names, one a line.
std::vector<std::wstring> PathsFromInput() {
    const std::string bytes = framework::ReadStandardInput();
    std::vector<std::wstring> paths;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end;
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        paths.push_back(eolwise::editorconfig::Utf16FromUtf8(line));
        start = end + 1;
    }
    return paths;
}

int Run(int argc, wchar_t** argv, Stream& out, Stream& err) {
    if (argc <= 1) {
        err << VersionLine() << kUsage;
        return 1;
    }
    LookupOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"-f" || arg == L"-b") {
            if (i + 1 >= argc) {
                err << kUsage;
                return 1;
            }
            const std::wstring value = argv[++i];
            if (arg == L"-f") {
                options.configName = value;
            } else if (!ParseVersion(value, &options.version)) {
                err << "Invalid version number: " << eolwise::editorconfig::Utf8FromUtf16(value)
                    << "\n";
                return 1;
            }
        } else if (arg == L"-h" || arg == L"--help") {
            out << VersionLine() << kUsage;
            return 0;
        } else if (arg == L"-v" || arg == L"--version") {
            out << VersionLine();
            return 0;
        } else {
            break;
        }
    }
    if (i >= argc) {
        err << kUsage;
        return 1;
    }
    if (Greater(options.version, kEditorConfigVersion)) {
        err << "Required version is greater than the current version.\n";
        return 1;
    }
    std::vector<std::wstring> paths;
    bool headers = argc - i > 1;
    for (; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"-") {
            const std::vector<std::wstring> read = PathsFromInput();
            paths.insert(paths.end(), read.begin(), read.end());
            headers = true;
        } else {
            paths.push_back(argv[i]);
        }
    }
    for (const std::wstring& path : paths) {
        if (headers) {
            out << "[" << eolwise::editorconfig::Utf8FromUtf16(path) << "]\n";
        }
        const LookupResult result = eolwise::editorconfig::LookUp(path, options);
        if (result.status == LookupStatus::NotAbsolute) {
            err << "Input file must be a full path name.\n";
            return 1;
        }
        if (result.firstInvalid.line != 0) {
            err << "Failed to parse file.:" << std::to_string(result.firstInvalid.line) << " \""
                << eolwise::editorconfig::Utf8FromUtf16(result.firstInvalid.file) << "\"\n";
            return 1;
        }
        for (const auto& property : result.properties) {
            out << property.name << "=" << property.value << "\n";
        }
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Stream out(STD_OUTPUT_HANDLE);
    Stream err(STD_ERROR_HANDLE);
    try {
        return Run(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        out.Flush();
        err << "Out of memory.\n";
        return 1;
    }
}
