// The one form a path is judged in: the form itself for paths that need no file system, and
// the lookup of a real folder by its short name, by "..", doubled separators and prefixes.

#include "editorconfig/path_form.h"
#include "editorconfig/property_lookup.h"
#include "config_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace eolwise::editorconfig;

namespace {

// Names without the shape of a short name are taken as written: the form asks nothing of the
// file system for them, and these need not exist.
TEST(FullLongForm, RootsPrefixesDotsAndSeparatorsGiveOneForm) {
    const struct {
        const wchar_t* path;
        const wchar_t* form; // null: not absolute
    } cases[] = {
        {L"C:\\a\\x.c", L"C:\\a\\x.c"},
        {L"c:/a/x.c", L"c:\\a\\x.c"},
        {L"C:\\a\\.\\b\\..\\x.c", L"C:\\a\\x.c"},
        {L"C:\\a\\\\b//\\x.c", L"C:\\a\\b\\x.c"},
        {L"C:\\..\\..\\x.c", L"C:\\x.c"},
        {L"C:\\a\\", L"C:\\a\\"},
        {L"C:\\a\\..", L"C:\\"},
        {L"C:\\dot.\\space \\x.c.", L"C:\\dot.\\space \\x.c."},
        {L"C:\\a\\...\\x.c", L"C:\\a\\...\\x.c"},
        {L"\\\\.\\Q:\\x.c", L"Q:\\x.c"},
        {L"//./Q:/x.c", L"Q:\\x.c"},
        {L"\\\\?\\Q:\\x.c", L"Q:\\x.c"},
        {L"\\\\?\\UNC\\server\\share\\x.c", L"\\\\server\\share\\x.c"},
        {L"\\\\.\\unc\\server\\share\\a\\..\\x.c", L"\\\\server\\share\\x.c"},
        {L"\\\\server\\share\\..\\x.c", L"\\\\server\\share\\x.c"},
        {L"//server/share//x.c", L"\\\\server\\share\\x.c"},
        {L"C:x.c", nullptr},
        {L"\\a\\x.c", nullptr},
        {L"/tmp/x.c", nullptr},
        {L"x.c", nullptr},
        {L"\\\\server\\x.c", nullptr},
        {L"\\\\server\\share", nullptr},
        {L"\\\\?\\Q:x.c", nullptr},
        {L"\\\\?\\Volume{0}\\x.c", nullptr},
    };
    for (const auto& c : cases) {
        std::wstring form;
        const bool absolute = FullLongForm(c.path, &form);
        EXPECT_EQ(absolute, c.form != nullptr) << "for " << Utf8(c.path);
        if (c.form != nullptr) {
            EXPECT_EQ(Utf8(form), Utf8(c.form)) << "for " << Utf8(c.path);
        }
    }
}

// The short name of an existing file or folder, or nothing where the volume made none.
std::wstring ShortName(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(Verbatim(path).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return std::wstring();
    }
    FindClose(find);
    return found.cAlternateFileName;
}

// A section that names a long folder decides for every name of a file in it, the short ones
// of the folder and of the file included, and so does the config found through them.
TEST_F(Tree, EveryNameOfAFileGetsItsRules) {
    Write(root_ + L"\\.editorconfig", "root=true\n[*.c]\nend_of_line=lf\n"
                                      "[Long Folder Name/**.c]\nend_of_line=crlf\n"
                                      "[**/A Long File Name.c]\nfile=long\n");
    const std::wstring folder = Folder(L"Long Folder Name\\inner");
    Write(folder + L"\\A Long File Name.c", "");
    Folder(L"other");
    // Only the test's own names are made short: the temporary folder above may hold many
    // entries, and Wine finds a short name by reading the whole folder it is in.
    const std::wstring shortFolder = root_ + L"\\" + ShortName(root_ + L"\\Long Folder Name");
    const std::wstring shortFile = folder + L"\\" + ShortName(folder + L"\\A Long File Name.c");
    if (shortFolder == root_ + L"\\" || shortFile == folder + L"\\") {
        GTEST_SKIP() << "this volume makes no short names";
    }
    const std::wstring inner = root_ + L"\\Long Folder Name\\inner";
    for (const std::wstring& path : {
             inner + L"\\a.c",
             shortFolder + L"\\inner\\a.c",
             root_ + L"\\other\\..\\Long Folder Name\\\\inner\\.\\a.c",
             root_ + L"/Long Folder Name//inner/a.c",
             L"\\\\?\\" + inner + L"\\a.c",
             L"\\\\.\\" + inner + L"\\a.c",
         }) {
        const LookupResult result = LookUp(path);
        EXPECT_EQ(Shown(result), "end_of_line=crlf;") << "for " << Utf8(path);
    }
    const LookupResult byShortName = LookUp(shortFile);
    EXPECT_EQ(Shown(byShortName), "end_of_line=crlf;file=long;") << "for " << Utf8(shortFile);
    std::wstring config;
    ASSERT_TRUE(FullLongForm(root_ + L"\\.editorconfig", &config));
    ASSERT_FALSE(byShortName.properties.empty());
    EXPECT_EQ(Utf8(byShortName.properties[0].file), Utf8(config));
}

} // namespace
