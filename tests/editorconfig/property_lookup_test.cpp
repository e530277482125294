// The lookup on real files where the differential test against the C core can't reach:
// Windows roots and shares, names that Win32 would trim, names outside the ANSI code page,
// configs that can't be read, the reader's limits, and inputs made to exhaust the matcher.

#include "editorconfig/code_points.h"
#include "editorconfig/config_reader.h"
#include "editorconfig/config_walk.h"
#include "editorconfig/property_lookup.h"
#include "config_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace eolwise::editorconfig;

namespace {

TEST_F(Tree, NamesThatWin32WouldTrimKeepTheirTrailingDotsAndSpaces) {
    // Each inner config sets the same property and so overrides this one. A lookup that trimmed
    // "dot." to "dot" would answer plain, and one that missed the inner config would answer root.
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\nfrom=root\n");
    Write(Folder(L"dot.") + L"\\.editorconfig", "[*]\nfrom=dot\n");
    Write(Folder(L"space ") + L"\\.editorconfig", "[*]\nfrom=space\n");
    Write(Folder(L"dot") + L"\\.editorconfig", "[*]\nfrom=plain\n");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\dot.\\x.c")), "from=dot;");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\space \\x.c")), "from=space;");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\dot\\x.c")), "from=plain;");
    // The file's own name is matched as written, trailing dot included.
    Write(root_ + L"\\.editorconfig", "root=true\n[*.c.]\nk=v\n");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\x.c.")), "k=v;");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\x.c")), "");
}

TEST_F(Tree, NamesOutsideTheAnsiCodePageMatchByCharacter) {
    const std::wstring greek = Folder(L"\u03a9\u03bc\u03ad\u03b3\u03b1");
    // Sections are matched against the path below the config's own folder, so the glob that starts
    // with the folder's first letter must not apply. The bytes E6 97 A5 are U+65E5 in UTF-8: three
    // bytes that "?" has to take as one character.
    Write(greek + L"\\.editorconfig",
          "root=true\n[?.txt]\none=character\n[\xCE\xA9*/**]\nnever=here\n[{\xE6\x97\xA5,x}.txt]\n"
          "brace=yes\n");
    EXPECT_EQ(Shown(LookUp(greek + L"\\\u65e5.txt")), "one=character;brace=yes;");
    // A character beyond the BMP is one character too.
    EXPECT_EQ(Shown(LookUp(greek + L"\\\U0001F600.txt")), "one=character;");
    const LookupResult result = LookUp(greek + L"\\x.txt");
    ASSERT_EQ(result.properties.size(), 2u) << Shown(result);
    // Each property also carries its origin: the config's path in UTF-16 and the section name in
    // UTF-8, without its brackets.
    EXPECT_EQ(result.properties[0].file, greek + L"\\.editorconfig");
    EXPECT_EQ(result.properties[1].section, "{\xE6\x97\xA5,x}.txt");
}

TEST_F(Tree, BackslashesAndSlashesBothPartTheInputPath) {
    // The leading slash ties the glob to the config's folder, so it matches only if the lookup has
    // split "deep" from "x.c".
    Write(Folder(L"sub") + L"\\.editorconfig", "root=true\n[/deep/x.c]\nk=v\n");
    Folder(L"sub\\deep");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\sub\\deep\\x.c")), "k=v;");
    // The root keeps its backslashes, so this path mixes both separators.
    std::wstring slashes = root_ + L"/sub/deep/x.c";
    EXPECT_EQ(Shown(LookUp(slashes)), "k=v;");
    // A backslash in a glob escapes; it never parts names.
    Write(root_ + L"\\sub\\.editorconfig", "root=true\n[deep\\\\x.c]\nk=v\n");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\sub\\deep\\x.c")), "");
}

// Wine serves \\server\share from dosdevices\unc\server\share of its prefix, which a program
// reaches as Z:\ plus the prefix's Unix path; Windows has neither, and the test is skipped.
TEST(LookUp, TheClimbStopsAtTheShare) {
    wchar_t prefix[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    // A length of MAX_PATH or more means the value didn't fit and the buffer can't be used.
    if (length == 0 || length >= MAX_PATH || prefix[0] != L'/') {
        GTEST_SKIP() << "no Wine prefix to serve a share from";
    }
    std::wstring unc = L"Z:" + std::wstring(prefix) + L"/dosdevices/unc";
    // Write and RemoveTree use verbatim paths, in which a slash is not a separator.
    std::replace(unc.begin(), unc.end(), L'/', L'\\');
    const std::wstring server = L"eolwise-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring top = unc + L"\\" + server;
    // This folder may exist already, so its result isn't checked. The server's folder has to be
    // new, because the whole of it is removed at the end.
    CreateDirectoryW(unc.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(top.c_str(), nullptr)) << "error " << GetLastError();
    CreateDirectoryW((top + L"\\share").c_str(), nullptr);
    CreateDirectoryW((top + L"\\share\\a").c_str(), nullptr);
    Write(top + L"\\.editorconfig", "[*]\nabove=share\n");
    Write(top + L"\\share\\.editorconfig", "[*]\nshare=yes\n[a/*.c]\nanchored=yes\n");
    Write(top + L"\\share\\a\\.editorconfig", "[*]\na=yes\n");
    for (const std::wstring& path :
         {L"\\\\" + server + L"\\share\\a\\x.c", L"//" + server + L"/share/a/x.c",
          L"\\\\?\\UNC\\" + server + L"\\share\\a\\x.c"}) {
        EXPECT_EQ(Shown(LookUp(path)), "share=yes;anchored=yes;a=yes;") << "for " << Utf8(path);
    }
    RemoveTree(top);
}

TEST(LookUp, ARelativePathIsRefusedAndAShareThatIsNotThereHasNoRules) {
    for (const wchar_t* path : {L"x.c", L"C:x.c", L"\\x.c", L"/tmp/x.c"}) {
        EXPECT_EQ(LookUp(path).status, LookupStatus::NotAbsolute) << Utf8(path);
    }
    // Found says that the path could be resolved, not that a config exists; a missing config is no
    // error.
    const LookupResult share = LookUp(L"\\\\no-such-server\\share\\a\\x.c");
    EXPECT_EQ(share.status, LookupStatus::Found);
    EXPECT_TRUE(share.properties.empty());
}

TEST_F(Tree, ConfigsThatCannotBeReadAreSkipped) {
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\nfar=yes\n");
    const std::wstring locked = Folder(L"locked");
    Write(locked + L"\\.editorconfig", "[*]\nnear=yes\n");
    // Here the config's name belongs to a folder, which can't be read as a file.
    Folder(L"folder\\.editorconfig");
    {
        // Sharing nothing makes the reader's open fail for as long as this handle lives. The
        // lookup must then go on climbing to the outer config rather than stop, and once the
        // handle is closed the next lookup must read the inner one again.
        const HANDLE holder = CreateFileW(Verbatim(locked + L"\\.editorconfig").c_str(),
                                          GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Shown(LookUp(locked + L"\\x.c")), "far=yes;");
        CloseHandle(holder);
    }
    EXPECT_EQ(Shown(LookUp(locked + L"\\x.c")), "far=yes;near=yes;");
    EXPECT_EQ(Shown(LookUp(root_ + L"\\folder\\x.c")), "far=yes;");
}

TEST_F(Tree, AnInvalidLineIsSkippedAndReported) {
    Write(root_ + L"\\.editorconfig", "root=true\n[*]\na=1\nno pair here\nb=2\n[unclosed\nc=3\n");
    const LookupResult result = LookUp(root_ + L"\\x.c");
    EXPECT_EQ(Shown(result), "a=1;b=2;c=3;");
    EXPECT_EQ(result.firstInvalid.line, 4);
    EXPECT_EQ(result.firstInvalid.file, root_ + L"\\.editorconfig");
}

TEST(ReadConfigText, ByteOrderMarkLineEndsAndLimits) {
    const std::string key(kMaxKey, 'k');
    const std::string value(kMaxValue, 'v');
    const std::string name(kMaxSectionName, '*');
    // The first section name, key and value are exactly as long as allowed; the later ones are one
    // character longer. The mark at the start must not hide the root line, whose value is accepted
    // in capitals.
    const ConfigText text =
        ReadConfigText("\xEF\xBB\xBFroot = TRUE\r\n[" + name + "]\r\n" + key + "=" + value +
                       "\r\n" + key + "k=1\r\nk=" + value + "v\r\n[" + name + "*]\r\nx=1\r\n");
    EXPECT_TRUE(text.root);
    ASSERT_EQ(text.sections.size(), 2u);
    EXPECT_TRUE(text.sections[0].usable);
    ASSERT_EQ(text.sections[0].pairs.size(), 1u) << "a key or value past the limit is ignored";
    EXPECT_EQ(text.sections[0].pairs[0].key, key);
    EXPECT_EQ(text.sections[0].pairs[0].value, value);
    // The overlong section is kept but unusable, so x=1 falls to it and not to the section before.
    EXPECT_FALSE(text.sections[1].usable) << "a section name past the limit matches nothing";
    // 0 means no invalid line: going past a limit is not reported as one.
    EXPECT_EQ(text.firstInvalidLine, 0);
}

// Lines are found a few bytes at a look: every length and offset of a line end, beside bytes
// that differ from '\n' in the high bit alone (the second byte of U+008A).
TEST(ReadConfigText, EveryLineEndIsFoundWhereverItFalls) {
    std::string config;
    std::vector<std::string> names;
    for (size_t length = 1; length <= 9; ++length) {
        std::string name;
        for (size_t k = 0; k < length; ++k) {
            // U+008A is C2 8A in UTF-8, and 8A is '\n' (0A) with the high bit set. A name of two
            // characters is "a" and these two bytes, three bytes in all, so the line ends shift
            // against any fixed step.
            name += k % 3 == 1 ? "\xC2\x8A" : "a";
        }
        names.push_back(name);
        config += "[" + name + "]\nk=" + std::to_string(length) + "\n";
    }
    // The last newline is cut off, so the ninth value has to be ended by the end of the text.
    const ConfigText text = ReadConfigText(config.substr(0, config.size() - 1));
    ASSERT_EQ(text.sections.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(text.sections[k].name, names[k]) << "section " << k;
        ASSERT_EQ(text.sections[k].pairs.size(), 1u) << "section " << k;
        EXPECT_EQ(text.sections[k].pairs[0].value, std::to_string(k + 1)) << "section " << k;
    }
}

TEST_F(Tree, AMegabyteOfHostileConfigResolvesInMilliseconds) {
    std::string config = "root=true\n";
    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += "*a";
    }
    for (int i = 0; config.size() < 1024 * 1024; ++i) {
        // Neither alternative can match the file, since they end in "a" and "b" and its name ends
        // in "c". Its 100 letters "a" still give the stars many ways to be tried in each of some
        // 2300 sections.
        config += "[{*a*a*a*a*a*a*a*a*a*a," + std::to_string(i) + "*{1.." + std::to_string(i) +
                  "}" + many + "b}]\nkey" + std::to_string(i % 7) + "=value\n";
    }
    // The one matching section comes last, so its value appears only if the whole config was read
    // and worked through.
    config += "[*.c]\nend_of_line=lf\n";
    Write(root_ + L"\\.editorconfig", config);
    const std::wstring file = root_ + L"\\" + std::wstring(100, L'a') + L".c";
    // This config lies below the hostile one, and root=true keeps the climb from reaching it. The
    // plain config further down needs the same line for the same reason.
    Write(Folder(L"small") + L"\\.editorconfig", "root=true\n[*.c]\nend_of_line=lf\n");
    LARGE_INTEGER frequency;
    LARGE_INTEGER t0;
    LARGE_INTEGER t1;
    LARGE_INTEGER t2;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    const LookupResult small = LookUp(root_ + L"\\small\\" + std::wstring(100, L'a') + L".c");
    QueryPerformanceCounter(&t1);
    const LookupResult large = LookUp(file);
    QueryPerformanceCounter(&t2);
    // Multiplying by 1000.0 first makes this floating-point, so fractions of a millisecond survive
    // the division.
    const double smallMs = 1000.0 * (t1.QuadPart - t0.QuadPart) / frequency.QuadPart;
    const double largeMs = 1000.0 * (t2.QuadPart - t1.QuadPart) / frequency.QuadPart;
    std::string plain = "root=true\n";
    for (int i = 0; plain.size() < 1024 * 1024; ++i) {
        plain += "[*.ext" + std::to_string(i) + "]\nindent_size=" + std::to_string(i % 8) + "\n";
    }
    Write(Folder(L"plain") + L"\\.editorconfig", plain);
    QueryPerformanceCounter(&t0);
    const LookupResult ordinary = LookUp(root_ + L"\\plain\\x.ext77");
    QueryPerformanceCounter(&t1);
    const double plainMs = 1000.0 * (t1.QuadPart - t0.QuadPart) / frequency.QuadPart;
    std::printf("a %zu-byte hostile config resolves in %.1f ms, a %zu-byte one of plain sections "
                "in %.1f ms, a one-section one in %.3f ms\n",
                config.size(), largeMs, plain.size(), plainMs, smallMs);
    // 77 % 8 is 5. The config never names tab_width; the lookup derives it from indent_size.
    EXPECT_EQ(Shown(ordinary), "indent_size=5;tab_width=5;");
    // FindProperty gives null for a missing property, and the next line dereferences the result.
    ASSERT_NE(FindProperty(large, "end_of_line"), nullptr);
    EXPECT_EQ(FindProperty(large, "end_of_line")->value, "lf");
    EXPECT_EQ(Shown(small), "end_of_line=lf;");
    // Only the hostile lookup has a time limit; the other two times are printed for comparison.
    EXPECT_LT(largeMs, 1000.0) << "the megabyte took " << largeMs << " ms";
}

} // namespace
