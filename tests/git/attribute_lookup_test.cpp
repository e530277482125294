// The attribute lookup on real files: hand-picked cases that need no oracle (precedence, macros,
// the deciding file and line, what Git skips), and the time hostile files cost a lookup.

#include "git/attribute_cache.h"
#include "git/attribute_lookup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using eolwise::git::AttributeFiles;
using eolwise::git::AttributeState;
using eolwise::git::AttributeValue;

// A fresh work tree in the temporary folder, removed at the end.
class WorkTree {
public:
    WorkTree() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        top_ = std::wstring(temp) + L"eolwise-attr-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++count_);
        CreateDirectoryW(top_.c_str(), nullptr);
        files_.workTree = top_;
        files_.info = top_ + L"\\info-attributes";
        files_.user = top_ + L"\\user-attributes";
    }
    ~WorkTree() { Remove(top_); }
    WorkTree(const WorkTree&) = delete;
    WorkTree& operator=(const WorkTree&) = delete;

    // Writes name (relative, '\' between folders) with text, making its folders.
    std::wstring Write(const std::wstring& name, const std::string& text) {
        for (size_t slash = name.find(L'\\'); slash != std::wstring::npos;
             slash = name.find(L'\\', slash + 1)) {
            CreateDirectoryW((top_ + L"\\" + name.substr(0, slash)).c_str(), nullptr);
        }
        const std::wstring path = top_ + L"\\" + name;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    AttributeFiles& Files() { return files_; }
    std::wstring Path(const std::wstring& name) const { return top_ + L"\\" + name; }

private:
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring path = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    static inline int count_ = 0;
    std::wstring top_;
    AttributeFiles files_;
};

const char* StateName(AttributeState state) {
    switch (state) {
    case AttributeState::Set:
        return "set";
    case AttributeState::Unset:
        return "unset";
    case AttributeState::Value:
        return "value";
    case AttributeState::Unspecified:
        break;
    }
    return "unspecified";
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct Case {
    const char* what;
    const char* top;    // the top .gitattributes
    const char* nested; // src\.gitattributes
    const char* info;
    const char* user;
    bool ignoreCase;
    const wchar_t* path; // below the top
    const char* name;
    AttributeState state;
    const char* value;
    const wchar_t* file; // the deciding file, below the top; empty for none
    int line;
};

const Case kCases[] = {
    {"a later line wins", "*.c text\n*.c -text\n", "", "", "", false, L"a.c", "text",
     AttributeState::Unset, "", L".gitattributes", 2},
    {"a later word wins", "*.c text -text eol=lf eol=crlf\n", "", "", "", false, L"a.c", "eol",
     AttributeState::Value, "crlf", L".gitattributes", 1},
    {"the nearer folder wins", "*.c eol=lf\n", "*.c eol=crlf\n", "", "", false, L"src\\a.c", "eol",
     AttributeState::Value, "crlf", L"src\\.gitattributes", 1},
    {"info wins over every folder", "*.c eol=lf\n", "*.c eol=crlf\n", "* eol=cr\n", "", false,
     L"src\\a.c", "eol", AttributeState::Value, "cr", L"info-attributes", 1},
    {"the user's file is under the folders'", "*.c eol=lf\n", "", "", "*.c eol=crlf\n", false,
     L"a.c", "eol", AttributeState::Value, "lf", L".gitattributes", 1},
    {"the user's file speaks where nothing else does", "", "", "", "*.sh eol=lf\n", false, L"x.sh",
     "eol", AttributeState::Value, "lf", L"user-attributes", 1},
    {"!name makes it unspecified again, and names its line", "* text\n*.c !text\n", "", "", "",
     false, L"a.c", "text", AttributeState::Unspecified, "", L".gitattributes", 2},
    {"binary unsets text, at the line that says binary", "\n*.bmp binary\n", "", "", "", false,
     L"p.bmp", "text", AttributeState::Unset, "", L".gitattributes", 2},
    {"a macro is defined where it may be, used anywhere", "[attr]crlfish text eol=crlf\n",
     "*.dsp crlfish\n", "", "", false, L"src\\x.dsp", "eol", AttributeState::Value, "crlf",
     L"src\\.gitattributes", 1},
    {"a folder's own file may not define macros", "", "[attr]m text\n* m\n", "", "", false,
     L"src\\a.c", "text", AttributeState::Unspecified, "", L"", 0},
    {"a later word beats a macro's", "[attr]m -text\n* m text\n", "", "", "", false, L"a", "text",
     AttributeState::Set, "", L".gitattributes", 2},
    {"a macro unset gives nothing", "[attr]m text\n* -m\n", "", "", "", false, L"a", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"info's macro replaces the top one's", "[attr]m eol=lf\n* m\n", "", "[attr]m eol=crlf\n", "",
     false, L"a", "eol", AttributeState::Value, "crlf", L".gitattributes", 2},
    {"macros that name each other end", "[attr]p q\n[attr]q p text\n* p\n", "", "", "", false, L"a",
     "text", AttributeState::Set, "", L".gitattributes", 3},
    {"a negated pattern is skipped", "!*.c text\n", "", "", "", false, L"a.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"a line with no attribute's name is skipped", "*.c text \xC3\xA9\n", "", "", "", false, L"a.c",
     "text", AttributeState::Unspecified, "", L"", 0},
    {"a folder pattern names no file in it", "src/ text\n", "", "", "", false, L"src\\a.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"src/** names the files in it", "src/** text\n", "", "", "", false, L"src\\a.c", "text",
     AttributeState::Set, "", L".gitattributes", 1},
    {"a pattern with '/' is anchored", "a/*.c text\n", "", "", "", false, L"src\\a\\b.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"a pattern without '/' matches at any depth", "b.c text\n", "", "", "", false, L"src\\a\\b.c",
     "text", AttributeState::Set, "", L".gitattributes", 1},
    {"a nested pattern is relative to its folder", "", "/a/*.c text\n", "", "", false,
     L"src\\a\\b.c", "text", AttributeState::Set, "", L"src\\.gitattributes", 1},
    {"a quoted pattern is unquoted", "\"a b.\\143\" text\n", "", "", "", false, L"a b.c", "text",
     AttributeState::Set, "", L".gitattributes", 1},
    {"case matters", "*.C text\n", "", "", "", false, L"a.c", "text", AttributeState::Unspecified,
     "", L"", 0},
    {"unless core.ignorecase", "*.C text\n", "", "", "", true, L"a.c", "text", AttributeState::Set,
     "", L".gitattributes", 1},
    {"a BOM and CR LF", "\xEF\xBB\xBF*.c text\r\n*.c eol=lf\r\n", "", "", "", false, L"a.c", "eol",
     AttributeState::Value, "lf", L".gitattributes", 2},
    {"**/ stands for no folder too", "**/a.c text\n", "", "", "", false, L"a.c", "text",
     AttributeState::Set, "", L".gitattributes", 1},
    {"a/**/b takes any folders between", "src/**/b.c text\n", "", "", "", false, L"src\\x\\y\\b.c",
     "text", AttributeState::Set, "", L".gitattributes", 1},
    {"'*' takes no '/'", "src/*.c text\n", "", "", "", false, L"src\\x\\b.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"an escaped '*' is a star", "a\\*.c text\n", "", "", "", false, L"ab.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"a bracket left open matches nothing", "[a.c text\n", "", "", "", false, L"[a.c", "text",
     AttributeState::Unspecified, "", L"", 0},
    {"folded case leaves a bracket's upper-case letter as it is", "[A].c text\n", "", "", "", true,
     L"a.c", "text", AttributeState::Unspecified, "", L"", 0},
    {"but a range takes both cases", "[A-C].c text\n", "", "", "", true, L"b.c", "text",
     AttributeState::Set, "", L".gitattributes", 1},
    {"the crlf attribute is read as any other", "*.c -crlf\n", "", "", "", false, L"a.c", "crlf",
     AttributeState::Unset, "", L".gitattributes", 1},
};

TEST(AttributeLookup, Cases) {
    for (const Case& c : kCases) {
        WorkTree tree;
        tree.Write(L".gitattributes", c.top);
        tree.Write(L"src\\.gitattributes", c.nested);
        tree.Write(L"info-attributes", c.info);
        tree.Write(L"user-attributes", c.user);
        tree.Files().ignoreCase = c.ignoreCase;
        const std::vector<AttributeValue> got =
            eolwise::git::LookUpAttributes(tree.Files(), tree.Path(c.path), {c.name});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_STREQ(StateName(got[0].state), StateName(c.state)) << c.what;
        EXPECT_EQ(got[0].value, c.value) << c.what;
        const std::wstring file = *c.file ? tree.Path(c.file) : L"";
        EXPECT_EQ(Narrow(got[0].file), Narrow(file)) << c.what;
        EXPECT_EQ(got[0].line, c.line) << c.what;
    }
}

TEST(AttributeLookup, LongLinesAreSkippedFromTheirLength) {
    WorkTree tree;
    // 2047 bytes before the line end are a line; 2048 are too long, a CR before the LF aside.
    const std::string kept = "*.c eol=lf " + std::string(2047 - 11, 'x') + "\r\n";
    const std::string skipped = "*.c eol=crlf " + std::string(2048 - 13, 'y') + "\n";
    tree.Write(L".gitattributes", kept + skipped);
    const auto got = eolwise::git::LookUpAttributes(tree.Files(), tree.Path(L"a.c"), {"eol", "x"});
    EXPECT_EQ(got[0].value, "lf");
    EXPECT_EQ(got[0].line, 1);
}

TEST(AttributeLookup, AllInTheOrderGitMeetsThem) {
    WorkTree tree;
    tree.Write(L"user-attributes", "* zeta\n");
    tree.Write(L".gitattributes", "* alpha -beta\n*.c text\n");
    tree.Write(L"src\\.gitattributes", "* gamma=1 !alpha\n");
    const auto all = eolwise::git::LookUpAllAttributes(tree.Files(), tree.Path(L"src\\a.c"));
    std::string got;
    for (const auto& attribute : all.attributes) {
        got += attribute.name + " ";
    }
    EXPECT_EQ(got, "text zeta beta gamma ");
}

// A file's last-write time, and the same put back, as touch -r and cp -p do.
FILETIME WriteTime(const std::wstring& path) {
    FILETIME time = {};
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &time)) << "error " << GetLastError();
    CloseHandle(file);
    return time;
}

void PutWriteTime(const std::wstring& path, const FILETIME& time) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << "error " << GetLastError();
    CloseHandle(file);
}

TEST(AttributeLookup, AKeptFileIsReadAgainWhenItChangesWhateverItsTimesSay) {
    WorkTree tree;
    const std::wstring file = tree.Path(L"a.c");
    const auto eol = [&] {
        return eolwise::git::LookUpAttributes(tree.Files(), file, {"eol"})[0].value;
    };
    const std::wstring path = tree.Write(L".gitattributes", "* eol=lf\n");
    // Past the two seconds in which the cache trusts no time, so that what it reads is kept.
    Sleep(2200);
    EXPECT_EQ(eol(), "lf");
    const auto kept = eolwise::git::ReadAttributeFile(path, true);
    EXPECT_EQ(eolwise::git::ReadAttributeFile(path, true), kept) << "read again, unchanged";

    // Rewritten to the same size with its old time put back (touch -r, cp -p).
    const FILETIME written = WriteTime(path);
    tree.Write(L".gitattributes", "* eol=cr\n");
    PutWriteTime(path, written);
    const FILETIME putBack = WriteTime(path);
    ASSERT_EQ(CompareFileTime(&written, &putBack), 0);
    EXPECT_EQ(eol(), "cr");
    // Replaced by another file of that size and time (an unpacked archive).
    const std::wstring unpacked = tree.Write(L"unpacked.tmp", "* eol=ab\n");
    PutWriteTime(unpacked, written);
    ASSERT_TRUE(MoveFileExW(unpacked.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "error " << GetLastError();
    EXPECT_EQ(eol(), "ab");
    // Another size is another file.
    tree.Write(L".gitattributes", "* eol=crlf\n");
    EXPECT_EQ(eol(), "crlf");
    // A file written within the times' grain is read again the next time, whatever its stamp.
    tree.Write(L".gitattributes", "* eol=xx\n");
    EXPECT_EQ(eol(), "xx");
    tree.Write(L".gitattributes", "* eol=yy\n");
    EXPECT_EQ(eol(), "yy");
}

TEST(AttributeLookup, TheWorkTreeIsFoundInAnyCaseAndWithEitherSeparator) {
    WorkTree tree;
    tree.Write(L"src\\.gitattributes", "*.c text\n");
    std::wstring path = tree.Path(L"src/a.c");
    CharUpperBuffW(&path[0], static_cast<DWORD>(path.size() - 7));
    const auto got = eolwise::git::LookUpAttributes(tree.Files(), path, {"text"});
    EXPECT_EQ(got[0].state, AttributeState::Set);
}

TEST(AttributeLookup, OutsideTheWorkTreeNothingIsSpecified) {
    WorkTree tree;
    tree.Write(L".gitattributes", "* text\n");
    const auto got = eolwise::git::LookUpAttributes(tree.Files(), L"C:\\elsewhere\\a.c", {"text"});
    EXPECT_EQ(got[0].state, AttributeState::Unspecified);
}

// What a save asks of a hostile file, in seconds.
double SecondsToLookUp(WorkTree& tree) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    eolwise::git::LookUpAttributes(tree.Files(), tree.Path(L"src\\deep\\aaaaaaaaaaaaaaaa.c"),
                                   {"text", "eol", "crlf"});
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

// Lines repeated up to the largest file Git reads.
std::string Filled(const std::string& line) {
    std::string text;
    text.reserve(eolwise::git::kLargestAttributesFile);
    while (text.size() + line.size() < eolwise::git::kLargestAttributesFile) {
        text += line;
    }
    return text;
}

TEST(AttributeLookup, HostileFilesCostASaveLessThanHalfASecond) {
    struct Hostile {
        const char* what;
        std::string text;
    };
    // Every macro of the chain leads to crlf, so the whole chain is expanded.
    std::string macros;
    for (int k = 0; k < 20000; ++k) {
        macros += "[attr]m" + std::to_string(k) + " m" + std::to_string(k + 1) + " a" +
                  std::to_string(k) + "\n";
    }
    macros += "[attr]m20000 crlf\n* m0\n";
    std::string stars;
    for (int k = 0; k < 20000; ++k) {
        stars += std::string(100, '*') + "a*a*a*a*a*a*a*a*a*a*b" + std::string(40, '*') + " x\n";
    }
    std::string oneLine(eolwise::git::kLargestAttributesFile - 1 - 9, '#');
    oneLine += "\n* text\n";
    const Hostile cases[] = {
        {"a chain of 20000 macros", macros},
        {"20000 lines of stars", stars},
        {"100 MiB of lines that match", Filled("*.c text eol=lf a b c -d !e\n")},
        {"100 MiB of patterns that do not", Filled("src/deep/*.h[0-9] text eol=lf a b\n")},
        {"100 MiB of lines too long", Filled("* crlf " + std::string(2100, 'x') + "\n")},
        {"a line of 100 MiB", oneLine},
    };
    for (const Hostile& hostile : cases) {
        WorkTree tree;
        tree.Write(L".gitattributes", hostile.text);
        const double seconds = SecondsToLookUp(tree);
        std::printf("%s: %.3f s\n", hostile.what, seconds);
        EXPECT_LT(seconds, 0.5) << hostile.what;
    }
}

TEST(AttributeLookup, AFileOf100MiBIsNotRead) {
    for (const bool read : {true, false}) {
        WorkTree tree;
        std::string text(eolwise::git::kLargestAttributesFile - (read ? 8 : 7), '#');
        text += "\n* eol\n";
        tree.Write(L".gitattributes", text);
        const auto got = eolwise::git::LookUpAttributes(tree.Files(), tree.Path(L"a.c"), {"eol"});
        EXPECT_EQ(got[0].state, read ? AttributeState::Set : AttributeState::Unspecified)
            << text.size() << " bytes";
    }
}

} // namespace
