// eolwise-check-attr [-a | --all | ATTR...] [--] PATH...
// eolwise-check-attr --stdin [-z] [-a | --all | ATTR...]
// Prints the attributes that the repository's attribute files give each path, as Git's
// check-attr does: "PATH: ATTR: set|unset|unspecified|VALUE" lines, the paths as given (quoted
// as Git quotes them), relative to the current folder, which must be inside the work tree.
// With --all, every attribute that is not unspecified, in the order Git first met them.

#include "framework/standard_streams.h"
#include "framework/utf8_text.h"
#include "git/attribute_lookup.h"
#include "git/attribute_text.h"
#include "git/path_names.h"
#include "git/repository.h"
#include "git/repository_config.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using eolwise::git::AttributeState;
using eolwise::git::AttributeValue;

constexpr char kUsage[] =
    "usage: eolwise-check-attr [-a | --all | <attr>...] [--] <pathname>...\n"
    "   or: eolwise-check-attr --stdin [-z] [-a | --all | <attr>...]\n"
    "\n"
    "    -a, --all             report all attributes set on file\n"
    "    --stdin               read file names from stdin\n"
    "    -z                    terminate input and output records by a NUL character\n";

// Exit codes as Git's: a bad command line, an attribute's name that is none, and a fault found
// on the way.
constexpr int kUsageError = 129;
constexpr int kBadName = -1;
constexpr int kFatal = 128;

using Stream = framework::StandardStream;

// A path as Git prints it: in double quotes, with C's escapes, where it holds a control
// character, a quote, a backslash or a byte beyond ASCII.
std::string Quoted(const std::string& path) {
    bool plain = true;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    }
    if (plain) {
        return path;
    }
    static constexpr std::string_view kSpecial = "\a\b\t\n\v\f\r\"\\";
    static constexpr std::string_view kLetters = "abtnvfr\"\\";
    std::string quoted = "\"";
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const size_t special = kSpecial.find(c);
        if (c != '\0' && special != std::string_view::npos) {
            quoted += '\\';
            quoted += kLetters[special];
        } else if (byte < 0x20 || byte >= 0x7f) {
            quoted += '\\';
            quoted += static_cast<char>('0' + (byte >> 6));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A C-quoted line read back; false where it is not one.
bool Unquoted(const std::string& line, std::string* path) {
    if (line.size() < 2 || line.back() != '"') {
        return false;
    }
    static constexpr std::string_view kLetters = "abtnvfr\"\\";
    static constexpr std::string_view kSpecial = "\a\b\t\n\v\f\r\"\\";
    path->clear();
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == '"') {
            return false;
        }
        if (line[i] != '\\') {
            path->push_back(line[i]);
            continue;
        }
        if (++i + 1 >= line.size()) {
            return false;
        }
        const size_t letter = kLetters.find(line[i]);
        if (letter != std::string_view::npos) {
            path->push_back(kSpecial[letter]);
        } else if (line[i] >= '0' && line[i] <= '3' && i + 3 < line.size() && line[i + 1] >= '0' &&
                   line[i + 1] <= '7' && line[i + 2] >= '0' && line[i + 2] <= '7') {
            path->push_back(static_cast<char>(((line[i] - '0') << 6) | ((line[i + 1] - '0') << 3) |
                                              (line[i + 2] - '0')));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

std::string Info(const AttributeValue& value) {
    switch (value.state) {
    case AttributeState::Set:
        return "set";
    case AttributeState::Unset:
        return "unset";
    case AttributeState::Value:
        return value.value;
    case AttributeState::Unspecified:
        break;
    }
    return "unspecified";
}

// Whether the normal path full is the work tree's top or below it.
bool Inside(const std::wstring& workTree, const std::wstring& full) {
    if (full.size() < workTree.size() ||
        (full.size() > workTree.size() && full[workTree.size()] != L'\\')) {
        return false;
    }
    std::wstring a = full.substr(0, workTree.size());
    std::wstring b = workTree;
    CharUpperBuffW(&a[0], static_cast<DWORD>(a.size()));
    CharUpperBuffW(&b[0], static_cast<DWORD>(b.size()));
    return a == b;
}

struct Options {
    bool all = false;
    bool input = false;
    bool nulTerminated = false;
    std::vector<std::string> attributes;
    std::vector<std::string> paths;
};

// The command line as Git's option parser reads it: options anywhere before "--", short ones
// bundled, long ones by any unique start. False, with the message in *error, for a bad one.
bool ReadOptions(int argc, wchar_t** argv, Options* options, std::string* error) {
    std::vector<std::string> words;
    size_t dashes = std::string::npos;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = framework::Utf8FromWide(argv[i]);
        if (dashes != std::string::npos || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            dashes = words.size();
        } else if (arg[1] == '-') {
            const std::string name = arg.substr(2);
            if (std::string("all").compare(0, name.size(), name) == 0) {
                options->all = true;
            } else if (std::string("stdin").compare(0, name.size(), name) == 0) {
                options->input = true;
            } else {
                *error = "unknown option `" + name + "'";
                return false;
            }
        } else {
            for (size_t k = 1; k < arg.size(); ++k) {
                if (arg[k] == 'a') {
                    options->all = true;
                } else if (arg[k] == 'z') {
                    options->nulTerminated = true;
                } else {
                    *error = std::string("unknown switch `") + arg[k] + "'";
                    return false;
                }
            }
        }
    }
    std::vector<std::string>& attributes = options->attributes;
    std::vector<std::string>& paths = options->paths;
    if (dashes != std::string::npos) {
        attributes.assign(words.begin(), words.begin() + static_cast<ptrdiff_t>(dashes));
        paths.assign(words.begin() + static_cast<ptrdiff_t>(dashes), words.end());
    } else if (options->all) {
        paths = words;
    } else if (options->input) {
        attributes = words;
    } else if (!words.empty()) {
        attributes.push_back(words.front());
        paths.assign(words.begin() + 1, words.end());
    }
    if (options->all && !attributes.empty()) {
        *error = "Attributes and --all both specified";
    } else if (!options->all && attributes.empty()) {
        *error = "No attribute specified";
    } else if (options->input && !paths.empty()) {
        *error = "Can't specify files with --stdin";
    } else if (!options->input && paths.empty()) {
        *error = "No file specified";
    }
    return error->empty();
}

// The paths the input names, a line (or a NUL-ended record) each; false at a line badly quoted.
bool PathsFromInput(bool nulTerminated, std::vector<std::string>* paths) {
    const std::string bytes = framework::ReadStandardInput();
    const char end = nulTerminated ? '\0' : '\n';
    for (size_t start = 0; start < bytes.size();) {
        size_t stop = bytes.find(end, start);
        stop = stop == std::string::npos ? bytes.size() : stop;
        std::string line = bytes.substr(start, stop - start);
        start = stop + 1;
        // Git's lines are C strings: a NUL in one ends it.
        line.resize(std::min(line.size(), line.find('\0')));
        if (!nulTerminated && !line.empty() && line.front() == '"') {
            std::string path;
            if (!Unquoted(line, &path)) {
                return false;
            }
            line = path;
        }
        paths->push_back(line);
    }
    return true;
}

int Run(int argc, wchar_t** argv, Stream& out, Stream& err) {
    Options options;
    std::string error;
    if (!ReadOptions(argc, argv, &options, &error)) {
        err << "error: " << error << "\n" << kUsage;
        return kUsageError;
    }
    for (const std::string& name : options.attributes) {
        if (!eolwise::git::IsAttributeName(name)) {
            err << "error: " << name << ": not a valid attribute name\n";
            return kBadName;
        }
    }
    std::wstring here(MAX_PATH, L'\0');
    here.resize(GetCurrentDirectoryW(static_cast<DWORD>(here.size()), &here[0]));
    if (here.size() >= MAX_PATH) {
        here.resize(GetCurrentDirectoryW(static_cast<DWORD>(here.size()) + 1, &here[0]));
    }
    here = eolwise::git::NormalPath(here);
    eolwise::git::Repository repository;
    // Discovery starts from a document's folder: a name in the current one.
    if (!eolwise::git::FindRepository(here + L"\\check-attr", &repository)) {
        err << "fatal: not a git repository (or any of the parent directories): .git\n";
        return kFatal;
    }
    const eolwise::git::AttributeFiles files =
        eolwise::git::AttributeFilesOf(repository, eolwise::git::ReadRepositoryConfig(repository));
    if (options.input && !PathsFromInput(options.nulTerminated, &options.paths)) {
        err << "fatal: line is badly quoted\n";
        return kFatal;
    }
    // The names in the order --all prints them, over every path so far.
    std::unordered_map<std::string, size_t> order;
    const std::string end(1, options.nulTerminated ? '\0' : '\n');
    const std::string between = options.nulTerminated ? std::string(1, '\0') : ": ";
    for (const std::string& path : options.paths) {
        const std::wstring wide = framework::WideFromUtf8(path);
        const bool folder = !wide.empty() && (wide.back() == L'/' || wide.back() == L'\\');
        const std::wstring full = eolwise::git::ResolvePath(here, wide);
        if (!Inside(repository.workTree, full)) {
            out.Flush();
            err << "fatal: '" << path << "' is outside repository at '"
                << framework::Utf8FromWide(repository.workTree) << "'\n";
            return kFatal;
        }
        const std::string shown = options.nulTerminated ? path : Quoted(path);
        if (options.all) {
            const eolwise::git::AllAttributes all =
                eolwise::git::LookUpAllAttributes(files, full, folder);
            for (const std::string& name : all.names) {
                order.emplace(name, order.size());
            }
            std::vector<const eolwise::git::Attribute*> sorted;
            for (const auto& attribute : all.attributes) {
                sorted.push_back(&attribute);
            }
            std::stable_sort(sorted.begin(), sorted.end(), [&](const auto* a, const auto* b) {
                return order[a->name] < order[b->name];
            });
            for (const auto* attribute : sorted) {
                out << shown << between << attribute->name << between << Info(attribute->value)
                    << end;
            }
        } else {
            const std::vector<AttributeValue> values =
                eolwise::git::LookUpAttributes(files, full, options.attributes, folder);
            for (size_t k = 0; k < values.size(); ++k) {
                out << shown << between << options.attributes[k] << between << Info(values[k])
                    << end;
            }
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
        err << "fatal: Out of memory\n";
        return kFatal;
    }
}
