// git_rules_probe config FILE...
//     The keys of each config file as `git config -l -z --file FILE` prints them ("key\nvalue\0",
//     a bare key "key\0"), after "file FILE\0" and before "end N\0", N the line Git would
//     refuse (0 for none).
// git_rules_probe rules PATH...
//     For each path, what the room finds: "name=value" lines, a blank line after each path.
// Leading "--set NAME=VALUE" arguments set environment variables first: Wine hands a program
// no HOME of its own.
// A test program: it lets the differential tests put the room beside Debian's git.

#include "framework/utf8_text.h"
#include "git/config_reader.h"
#include "git/endings_decision.h"
#include "git/file_text.h"
#include "git/path_names.h"
#include "git/repository.h"
#include "git/repository_config.h"
#include "git/text_content.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace eolwise::git;

void Write(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::string Where(const ConfigValue& value) {
    if (!value.IsSet()) {
        return "";
    }
    return (value.bare ? std::string("(bare)") : value.value) + "\t" +
           framework::Utf8FromWide(value.file) + ":" + std::to_string(value.line);
}

const char* EndingsName(GitEndings endings) {
    switch (endings) {
    case GitEndings::NothingToSay:
        return "nothing";
    case GitEndings::AsSaved:
        return "as saved";
    case GitEndings::CrLf:
        return "crlf";
    case GitEndings::Lf:
        return "lf";
    }
    return "?";
}

void Config(const std::wstring& name) {
    Write("file " + framework::Utf8FromWide(name) + std::string(1, '\0'));
    std::string text;
    int bad = -1;
    if (ReadWholeFile(name, 1ull << 31, &text) == ReadStatus::Read) {
        bad = ReadConfigText(text, name, [](const ConfigEntry& entry) {
            Write(entry.key);
            if (!entry.value.bare) {
                Write("\n" + entry.value.value);
            }
            Write(std::string(1, '\0'));
        });
    }
    Write("end " + std::to_string(bad) + std::string(1, '\0'));
}

void Rules(const std::wstring& path) {
    std::string out = "path=" + framework::Utf8FromWide(path) + "\n";
    Repository repository;
    if (FindRepository(path, &repository)) {
        out += "gitdir=" + framework::Utf8FromWide(repository.gitDir) + "\n";
        out += "commondir=" + framework::Utf8FromWide(repository.commonDir) + "\n";
        out += "worktree=" + framework::Utf8FromWide(repository.workTree) + "\n";
        const RepositoryConfig config = ReadRepositoryConfig(repository);
        out += "core.autocrlf=" + Where(config.autoCrlf) + "\n";
        out += "core.eol=" + Where(config.eol) + "\n";
        out += "core.attributesfile=" + Where(config.attributesFile) + "\n";
        out += "core.ignorecase=" + Where(config.ignoreCase) + "\n";
        out += "attributes=" + framework::Utf8FromWide(config.attributesPath) + "\n";
        out += "system attributes=" +
               (config.readsSystemAttributes ? framework::Utf8FromWide(config.systemAttributesPath)
                                             : std::string("(not read)")) +
               "\n";
    }
    const GitDecision decision = DecideEndings(path);
    out += std::string("endings=") + EndingsName(decision.endings) + "\n";
    out += std::string("judge=") + (decision.judgeContent ? "1" : "0") + "\n";
    out += std::string("text=") + (IsTextFile(path.c_str()) ? "1" : "0") + "\n";
    for (const GitReason& reason : decision.reasons) {
        out += "reason=" + reason.rule + "\t" + framework::Utf8FromWide(reason.file) + ":" +
               std::to_string(reason.line) + "\n";
    }
    Write(out + "\n");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    while (argc > 2 && std::wstring(argv[1]) == L"--set") {
        std::wstring setting = argv[2];
        const size_t equals = setting.find(L'=');
        if (equals == std::wstring::npos) {
            break;
        }
        SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1);
        argc -= 2;
        argv += 2;
    }
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"config" && argc > 2) {
        for (int i = 2; i < argc; ++i) {
            Config(argv[i]);
        }
        return 0;
    }
    if (command == L"rules" && argc > 2) {
        for (int i = 2; i < argc; ++i) {
            Rules(argv[i]);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: git_rules_probe config FILE... | rules PATH...\n");
    return 64;
}
