// What the lookup keeps between saves and what it reads at all: a config is used again only
// while it is the same file with the same content, a folder's lack of one only while the
// folder is unchanged; no more than kMostConfigBytes of config is read, the nearest first.

#include "editorconfig/config_cache.h"
#include "editorconfig/property_lookup.h"
#include "config_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace eolwise::editorconfig;

namespace {

HANDLE OpenTimes(const std::wstring& path, DWORD access) {
    return CreateFileW(Verbatim(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file's or a folder's last-write time.
FILETIME WriteTime(const std::wstring& path) {
    FILETIME time = {};
    const HANDLE file = OpenTimes(path, FILE_READ_ATTRIBUTES);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &time)) << "error " << GetLastError();
    CloseHandle(file);
    return time;
}

// Puts a last-write time back, as touch -r and cp -p do.
void PutWriteTime(const std::wstring& path, const FILETIME& time) {
    const HANDLE file = OpenTimes(path, FILE_WRITE_ATTRIBUTES);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << "error " << GetLastError();
    CloseHandle(file);
}

// Past the two seconds in which the lookup trusts no time, so that what it reads is kept.
void LetTimesSettle() {
    Sleep(2200);
}

// A config of exactly size bytes: text, then comment lines.
std::string Padded(std::string text, size_t size) {
    while (text.size() < size) {
        const size_t line = std::min<size_t>(size - text.size(), 1000);
        text += "#" + std::string(line - 1, 'x');
        text.back() = '\n';
    }
    return text;
}

// The CPU time that the calling thread has spent, in seconds.
double ThreadSeconds() {
    FILETIME created;
    FILETIME ended;
    FILETIME kernel;
    FILETIME user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

TEST_F(Tree, AKeptConfigIsReadAgainWhenItChangesWhateverItsTimesSay) {
    // Rewritten to the same size with its old time put back (touch -r, cp -p); replaced by
    // another file of that size and time (an unpacked archive); and none at first, then one
    // made and the folder's time put back.
    const std::wstring rewritten = Folder(L"rewritten");
    const std::wstring replaced = Folder(L"replaced");
    const std::wstring appeared = Folder(L"appeared");
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\nfar=1\n");
    Write(rewritten + L"\\.editorconfig", "[*]\nk=1\n");
    Write(replaced + L"\\.editorconfig", "[*]\nk=1\n");
    LetTimesSettle();
    // The second lookup of each is answered from what the first kept.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Shown(LookUp(rewritten + L"\\x.c")), "far=1;k=1;") << "round " << round;
        EXPECT_EQ(Shown(LookUp(replaced + L"\\x.c")), "far=1;k=1;") << "round " << round;
        EXPECT_EQ(Shown(LookUp(appeared + L"\\x.c")), "far=1;") << "round " << round;
    }

    const std::wstring config = rewritten + L"\\.editorconfig";
    const FILETIME written = WriteTime(config);
    Write(config, "[*]\nk=2\n");
    PutWriteTime(config, written);
    const FILETIME putBack = WriteTime(config);
    ASSERT_EQ(CompareFileTime(&written, &putBack), 0);

    const std::wstring moved = replaced + L"\\.editorconfig";
    const std::wstring unpacked = replaced + L"\\unpacked.tmp";
    Write(unpacked, "[*]\nk=3\n");
    PutWriteTime(unpacked, WriteTime(moved));
    ASSERT_TRUE(
        MoveFileExW(Verbatim(unpacked).c_str(), Verbatim(moved).c_str(), MOVEFILE_REPLACE_EXISTING))
        << "error " << GetLastError();

    const FILETIME folderWritten = WriteTime(appeared);
    Write(appeared + L"\\.editorconfig", "[*]\nk=4\n");
    PutWriteTime(appeared, folderWritten);

    EXPECT_EQ(Shown(LookUp(rewritten + L"\\x.c")), "far=1;k=2;");
    EXPECT_EQ(Shown(LookUp(replaced + L"\\x.c")), "far=1;k=3;");
    EXPECT_EQ(Shown(LookUp(appeared + L"\\x.c")), "far=1;k=4;");
}

TEST_F(Tree, AConfigTooLargeToReadIsSkippedAndTheOthersStillDecide) {
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\nfar=yes\n");
    // Three gigabytes, of which nothing is on the disk.
    const std::wstring huge = Folder(L"huge");
    {
        const HANDLE file = CreateFileW(Verbatim(huge + L"\\.editorconfig").c_str(), GENERIC_WRITE,
                                        0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        LARGE_INTEGER size;
        size.QuadPart = 3LL << 30;
        EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(file)) << "error " << GetLastError();
        CloseHandle(file);
    }
    Write(Folder(L"huge\\near") + L"\\.editorconfig", "[*]\nnear=yes\n");
    EXPECT_EQ(Shown(LookUp(huge + L"\\near\\x.c")), "far=yes;near=yes;");

    // Each fits alone, not both: the nearer is read, and the farther skipped.
    const size_t half = kMostConfigBytes / 2 + 1;
    Write(Folder(L"halves") + L"\\.editorconfig", Padded("[*]\nk=far\nhalf=far\n", half));
    Write(Folder(L"halves\\near") + L"\\.editorconfig", Padded("[*]\nk=near\n", half));
    EXPECT_EQ(Shown(LookUp(root_ + L"\\halves\\near\\x.c")), "far=yes;k=near;");

    const size_t most = kMostConfigBytes;
    Write(Folder(L"most") + L"\\.editorconfig", Padded("root=true\n[*]\nmost=yes\n", most));
    EXPECT_EQ(Shown(LookUp(root_ + L"\\most\\x.c")), "most=yes;");
    Write(Folder(L"more") + L"\\.editorconfig", Padded("root=true\n[*]\nmore=yes\n", most + 1));
    EXPECT_EQ(Shown(LookUp(root_ + L"\\more\\x.c")), "far=yes;");
}

// A config of 50 MB of sections that all pass the prefilter once cost seconds at every save;
// the worst that the limit lets in, sections of long globs that are all compiled and run
// against a deep path, costs no more than half a second.
TEST_F(Tree, AHostileConfigOfManySectionsCostsASaveLittle) {
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\nfar=yes\n");
    std::string fifty;
    for (int i = 0; fifty.size() < 50 * 1000 * 1000; ++i) {
        fifty += "[*" + std::to_string(i) + "*]\nk=v\n";
    }
    Write(Folder(L"fifty") + L"\\.editorconfig", fifty);
    fifty = std::string();
    double started = ThreadSeconds();
    EXPECT_EQ(Shown(LookUp(root_ + L"\\fifty\\x0123456789.c")), "far=yes;");
    const double skipped = ThreadSeconds() - started;

    std::string stars;
    for (int k = 0; k < 330; ++k) {
        stars += "**/";
    }
    const std::string last = "[*.c]\nworst=decides\n";
    std::string worst = "root=true\n";
    for (int i = 0; worst.size() + stars.size() + 40 + last.size() < kMostConfigBytes; ++i) {
        worst += "[" + stars + "*" + std::to_string(i) + "*]\nk=v\n";
    }
    worst += last;
    std::wstring deep = L"worst";
    for (int k = 0; k < 60; ++k) {
        deep += L"\\a";
    }
    Folder(deep);
    Write(root_ + L"\\worst\\.editorconfig", worst);
    started = ThreadSeconds();
    EXPECT_EQ(Shown(LookUp(root_ + L"\\" + deep + L"\\x0123456789.c")), "k=v;worst=decides;");
    const double compiled = ThreadSeconds() - started;
    std::printf(
        "a 50 MB config skipped in %.3f s of CPU; %zu bytes of the worst sections in %.3f s\n",
        skipped, worst.size(), compiled);
    EXPECT_LT(skipped, 0.5);
    EXPECT_LT(compiled, 0.5);
}

} // namespace
