// What the differential against Linux's git cannot show: Git for Windows' own files (the
// installer's key, %PROGRAMDATA%), the variables that turn the system files off, paths as
// Windows roots them, the cache seeing an edit, and hostile config costing a save little.
#include "git/endings_decision.h"
#include "git/repository.h"
#include "git/repository_config.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace {

using namespace eolwise::git;

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) {
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

void Write(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('\\');
    for (size_t at = path.find('\\', 3); at != std::string::npos && at <= slash;
         at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    ASSERT_TRUE(scratch::WriteAndClose(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                                       text))
        << "cannot write " << path;
}

// Gives the file or folder at path both times an hour before now, as a repository's files have
// long before a save; the caches take nothing newer than two seconds.
void AnHourAgo(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time = {{now.dwLowDateTime, now.dwHighDateTime}};
    time.QuadPart -= 3600 * 10000000ull;
    const FILETIME before = {time.LowPart, time.HighPart};
    EXPECT_TRUE(SetFileTime(file, &before, nullptr, &before));
    CloseHandle(file);
}

// A repository made by hand, as `git init` leaves one, with a home and a Git for Windows
// installation of its own; the variables and the installer's key are put back at the end.
class RepositoryConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(folder_ / "repo\\.git\\HEAD", "ref: refs/heads/main\n");
        CreateDirectoryA((folder_ / "repo\\.git\\objects").c_str(), nullptr);
        CreateDirectoryA((folder_ / "repo\\.git\\refs").c_str(), nullptr);
        Write(folder_ / "repo\\.git\\config", "[core]\n\tbare = false\n");
        CreateDirectoryA((folder_ / "home").c_str(), nullptr);
        for (const char* name : kVariables) {
            SetEnvironmentVariableA(name, nullptr);
        }
        SetEnvironmentVariableA("HOME", (folder_ / "home").c_str());
        SetEnvironmentVariableA("PROGRAMDATA", (folder_ / "programdata").c_str());
    }

    void TearDown() override {
        for (const char* name : kVariables) {
            SetEnvironmentVariableA(name, nullptr);
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GitForWindows");
    }

    void Install(const std::string& folder) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GitForWindows", 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
    }

    RepositoryConfig Read() {
        Repository repository;
        EXPECT_TRUE(FindRepository(Wide(folder_ / "repo\\a.txt"), &repository));
        return ReadRepositoryConfig(repository);
    }

    // "value@file:line", file relative to the scratch folder.
    std::string Shown(const ConfigValue& value) {
        if (!value.IsSet()) {
            return "unset";
        }
        std::string file = Narrow(value.file);
        const std::string base = folder_.path() + "\\";
        if (file.compare(0, base.size(), base) == 0) {
            file = file.substr(base.size());
        }
        return value.value + "@" + file + ":" + std::to_string(value.line);
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "PROGRAMDATA",
                                                 "GIT_CONFIG_NOSYSTEM", "GIT_ATTR_NOSYSTEM"};
    ScratchFolder folder_{"eolwise_git_config"};
};

// Each file speaks in Git for Windows' order, and a later one wins: %PROGRAMDATA%, the
// installation's etc\gitconfig, XDG, ~/.gitconfig, the repository's own.
TEST_F(RepositoryConfigTest, TheFilesSpeakInGitForWindowsOrderAndTheLastWins) {
    Install(folder_ / "install");
    const struct {
        const char* file;
        const char* text;
    } files[] = {
        {"programdata\\Git\\config", "[core]\n\tautocrlf = a\n\teol = a\n\tignorecase = a\n"
                                     "\tattributesFile = a\n"},
        {"install\\etc\\gitconfig", "[core]\n\tautocrlf = b\n\teol = b\n\tignorecase = b\n"},
        {"home\\.config\\git\\config", "[core]\n\tautocrlf = c\n\teol = c\n"},
        {"home\\.gitconfig", "[core]\n\tautocrlf = d\n"},
    };
    const struct {
        size_t files;
        const char* autocrlf;
        const char* eol;
        const char* ignorecase;
    } steps[] = {
        {1, "a@programdata\\Git\\config:2", "a@programdata\\Git\\config:3",
         "a@programdata\\Git\\config:4"},
        {2, "b@install\\etc\\gitconfig:2", "b@install\\etc\\gitconfig:3",
         "b@install\\etc\\gitconfig:4"},
        {3, "c@home\\.config\\git\\config:2", "c@home\\.config\\git\\config:3",
         "b@install\\etc\\gitconfig:4"},
        {4, "d@home\\.gitconfig:2", "c@home\\.config\\git\\config:3",
         "b@install\\etc\\gitconfig:4"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.files) + " files");
        Write(folder_ / files[step.files - 1].file, files[step.files - 1].text);
        const RepositoryConfig config = Read();
        EXPECT_EQ(Shown(config.autoCrlf), step.autocrlf);
        EXPECT_EQ(Shown(config.eol), step.eol);
        EXPECT_EQ(Shown(config.ignoreCase), step.ignorecase);
        EXPECT_EQ(Narrow(config.systemAttributesPath), folder_ / "install\\etc\\gitattributes");
    }
    Write(folder_ / "repo\\.git\\config", "[core]\n\teol = e\n");
    EXPECT_EQ(Shown(Read().eol), "e@repo\\.git\\config:2") << "the repository's own file";

    SetEnvironmentVariableA("GIT_CONFIG_NOSYSTEM", "true");
    const RepositoryConfig noSystem = Read();
    EXPECT_EQ(Shown(noSystem.ignoreCase), "unset") << "GIT_CONFIG_NOSYSTEM read the system files";
    EXPECT_TRUE(noSystem.readsSystemAttributes);
    SetEnvironmentVariableA("GIT_CONFIG_NOSYSTEM", "0");
    EXPECT_EQ(Shown(Read().ignoreCase), "b@install\\etc\\gitconfig:4") << "GIT_CONFIG_NOSYSTEM=0";
    SetEnvironmentVariableA("GIT_ATTR_NOSYSTEM", "yes");
    EXPECT_FALSE(Read().readsSystemAttributes) << "GIT_ATTR_NOSYSTEM=yes";

    // Git for Windows moved, or gone, between two lookups: seen once the key's two seconds
    // have passed.
    Install(folder_ / "moved");
    Sleep(2100);
    EXPECT_EQ(Narrow(Read().systemAttributesPath), folder_ / "moved\\etc\\gitattributes");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GitForWindows");
    Sleep(2100);
    EXPECT_EQ(Narrow(Read().systemAttributesPath), "") << "after the installer's key went";
}

// Paths as Git for Windows opens them: ~/ from HOME (USERPROFILE where HOME is unset),
// core.attributesFile below the work tree's top, include.path below the including file's
// folder, a rooted name on the work tree's drive; the default is XDG's.
TEST_F(RepositoryConfigTest, ConfigPathsResolveAsGitForWindowsOpensThem) {
    const std::string drive = folder_.path().substr(0, 2);
    std::string rooted = folder_.path().substr(2);
    for (char& c : rooted) {
        c = c == '\\' ? '/' : c;
    }
    const struct {
        const char* what;
        std::string text;
        std::string attributes;
    } rows[] = {
        {"unset", "", folder_ / "home\\.config\\git\\attributes"},
        {"~/", "[core]\n\tattributesFile = ~/my/attrs\n", folder_ / "home\\my\\attrs"},
        {"relative", "[core]\n\tattributesFile = ../x/./attrs\n", folder_ / "x\\attrs"},
        {"rooted with /", "[core]\n\tattributesFile = " + rooted + "/r/attrs\n",
         folder_ / "r\\attrs"},
        {"absolute", "[core]\n\tattributesFile = " + drive + "\\\\abs\n", drive + "\\abs"},
        {"empty: none", "[core]\n\tattributesFile =\n", ""},
        {"~user: none", "[core]\n\tattributesFile = ~someone/a\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Write(folder_ / "repo\\.git\\config", row.text);
        EXPECT_EQ(Narrow(Read().attributesPath), row.attributes);
    }

    SetEnvironmentVariableA("HOME", nullptr);
    SetEnvironmentVariableA("USERPROFILE", (folder_ / "profile").c_str());
    Write(folder_ / "profile\\.gitconfig", "[include]\n\tpath = inc/more\n");
    Write(folder_ / "profile\\inc\\more", "[include]\n\tpath = ../../deeper\n");
    Write(folder_ / "deeper", "[core]\n\teol = lf\n");
    Write(folder_ / "repo\\.git\\config", "");
    const RepositoryConfig config = Read();
    EXPECT_EQ(Shown(config.eol), "lf@deeper:2") << "includes below the including file's folder";
    EXPECT_EQ(Narrow(config.attributesPath), folder_ / "profile\\.config\\git\\attributes");
}

// An include of itself stops at Git's depth, and a megabyte-sized hostile file, many times
// included, still costs a lookup well under the half second a save may spend on rules.
TEST_F(RepositoryConfigTest, HostileConfigIsBounded) {
    Write(folder_ / "repo\\.git\\config",
          "[include]\n\tpath = config\n[core]\n\tautocrlf = true\n");
    EXPECT_EQ(Shown(Read().autoCrlf), "true@repo\\.git\\config:4") << "a file including itself";

    std::string big = "[core]\n";
    while (big.size() < 4 * 1024 * 1024) {
        big += "\teol = \"a long value, quoted; with # signs\\t\" and \\\n more\n";
    }
    big += "[include]\n";
    for (int i = 0; i < 40; ++i) {
        big += "\tpath = big\n";
    }
    Write(folder_ / "repo\\.git\\big", big);
    Write(folder_ / "repo\\.git\\config", "[include]\n\tpath = big\n");
    const DWORD start = GetTickCount();
    const RepositoryConfig config = Read();
    const DWORD first = GetTickCount() - start;
    EXPECT_TRUE(config.eol.IsSet());
    EXPECT_LT(first, 500u) << "the first lookup took " << first << " ms";
}

// A rewrite of a config file between two lookups reaches the second, even one that keeps its
// size, and a file that goes away stops speaking.
TEST_F(RepositoryConfigTest, AnEditBetweenTwoLookupsReachesTheSecond) {
    const std::string config = folder_ / "repo\\.git\\config";
    Write(config, "[core]\n\teol = lf\n");
    EXPECT_EQ(Shown(Read().eol), "lf@repo\\.git\\config:2");
    Write(config, "[core]\n\teol = LF\n");
    EXPECT_EQ(Shown(Read().eol), "LF@repo\\.git\\config:2");
    DeleteFileA(config.c_str());
    EXPECT_EQ(Shown(Read().eol), "unset");
}

// Discovery: the nearest .git above the document, a folder or a gitdir: file (through
// commondir for a worktree); a .git that is neither stops it, as Git refuses to go on; inside a
// Git folder there is no work tree.
TEST_F(RepositoryConfigTest, DiscoveryFindsTheNearestGitAndStopsWhereGitRefuses) {
    Write(folder_ / "main\\.git\\worktrees\\w\\HEAD", "0123456789012345678901234567890123456789\n");
    Write(folder_ / "main\\.git\\worktrees\\w\\commondir", "../..\n");
    CreateDirectoryA((folder_ / "main\\.git\\objects").c_str(), nullptr);
    CreateDirectoryA((folder_ / "main\\.git\\refs").c_str(), nullptr);
    Write(folder_ / "repo\\w\\.git", "gitdir: " + (folder_ / "main\\.git\\worktrees\\w") + "\r\n");
    Write(folder_ / "repo\\bad\\.git", "gitdir: nowhere\n");
    Write(folder_ / "repo\\text\\.git", "not a pointer\n");
    Write(folder_ / "repo\\empty\\.git\\HEAD", "garbage\n");
    const struct {
        std::string document;
        bool found;
        std::string gitDir;
        std::string commonDir;
        std::string workTree;
    } rows[] = {
        {folder_ / "repo\\a\\b\\c.txt", true, folder_ / "repo\\.git", folder_ / "repo\\.git",
         folder_ / "repo"},
        {folder_ / "repo\\w\\deep\\x.txt", true, folder_ / "main\\.git\\worktrees\\w",
         folder_ / "main\\.git", folder_ / "repo\\w"},
        {folder_ / "repo\\bad\\x.txt", false, "", "", ""},
        {folder_ / "repo\\text\\x.txt", false, "", "", ""},
        {folder_ / "repo\\empty\\x.txt", true, folder_ / "repo\\.git", folder_ / "repo\\.git",
         folder_ / "repo"},
        {folder_ / "repo\\.git\\COMMIT_EDITMSG", false, "", "", ""},
        {folder_ / "elsewhere\\x.txt", false, "", "", ""},
        {"relative\\x.txt", false, "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.document);
        Repository repository;
        ASSERT_EQ(FindRepository(Wide(row.document), &repository), row.found);
        EXPECT_EQ(Narrow(repository.gitDir), row.gitDir);
        EXPECT_EQ(Narrow(repository.commonDir), row.commonDir);
        EXPECT_EQ(Narrow(repository.workTree), row.workTree);
    }

    // A Git folder made between two lookups, in a folder the first one climbed, is found.
    Write(folder_ / "repo\\a\\.git\\HEAD", "ref: refs/heads/main\n");
    CreateDirectoryA((folder_ / "repo\\a\\.git\\objects").c_str(), nullptr);
    CreateDirectoryA((folder_ / "repo\\a\\.git\\refs").c_str(), nullptr);
    Repository repository;
    ASSERT_TRUE(FindRepository(Wide(folder_ / "repo\\a\\b\\c.txt"), &repository));
    EXPECT_EQ(Narrow(repository.workTree), folder_ / "repo\\a") << "the new .git was not seen";

    // A refused gitdir: file mended in place, with every time old enough to be kept: no folder's
    // stamp moves, the file's own does.
    const std::string bad = folder_ / "repo\\bad";
    for (const std::string& name : {bad, bad + "\\.git", folder_ / "repo", folder_.path()}) {
        AnHourAgo(name);
    }
    ASSERT_FALSE(FindRepository(Wide(bad + "\\x.txt"), &repository));
    Write(bad + "\\.git", "gitdir: " + (folder_ / "main\\.git\\worktrees\\w") + "\n");
    AnHourAgo(bad + "\\.git");
    ASSERT_TRUE(FindRepository(Wide(bad + "\\x.txt"), &repository))
        << "the mended file was not read";
    EXPECT_EQ(Narrow(repository.workTree), bad);
}

// Each edit of the attributes between two decisions reaches the second, where every file and
// folder is old enough for the caches to keep it: a file rewritten, one made in a folder that
// had none, and that one taken away.
TEST_F(RepositoryConfigTest, AnEditOfTheAttributesBetweenTwoDecisionsReachesTheSecond) {
    const std::string top = folder_ / "repo";
    const std::string document = top + "\\sub\\a.txt";
    Write(document, "x\n");
    Write(top + "\\.gitattributes", "*.txt eol=lf\n");
    const auto age = [&] {
        for (const char* name : {"", "\\sub", "\\.git", "\\.gitattributes", "\\.git\\HEAD",
                                 "\\.git\\config", "\\sub\\.gitattributes"}) {
            if (GetFileAttributesA((top + name).c_str()) != INVALID_FILE_ATTRIBUTES) {
                AnHourAgo(top + name);
            }
        }
        AnHourAgo(folder_ / "home");
    };
    const struct {
        const char* what;
        std::function<void()> edit;
        GitEndings expected;
    } steps[] = {
        {"the first decision", [] {}, GitEndings::Lf},
        {"the same again, from the caches", [] {}, GitEndings::Lf},
        {"the top file rewritten", [&] { Write(top + "\\.gitattributes", "*.txt eol=crlf\n"); },
         GitEndings::CrLf},
        {"a file made beside the document",
         [&] { Write(top + "\\sub\\.gitattributes", "*.txt -text\n"); }, GitEndings::AsSaved},
        {"that file taken away", [&] { DeleteFileA((top + "\\sub\\.gitattributes").c_str()); },
         GitEndings::CrLf},
    };
    for (const auto& step : steps) {
        step.edit();
        age();
        EXPECT_EQ(static_cast<int>(DecideEndings(Wide(document)).endings),
                  static_cast<int>(step.expected))
            << step.what;
    }
}

} // namespace
