// Registering the type library of a module: the path rules, and the ".tlb" beside a module
// that carries no library of its own (this test program).

#include "build_paths.h"

#include "guids.h"
#include "module/class_registration.h"
#include "module/server_module_record.h"
#include "module/type_library_registration.h"

#include "framework/owners.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cwchar>
#include <string>

namespace {

using eolwise::test::WindowsPath;

TEST(TypeLibraryPathTest, FallbackReplacesFromTheLastDot) {
    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    // This makes 243 characters. With a separator and 11 more the path reaches 255, and the result
    // of 259 plus its terminating zero fills MAX_PATH exactly.
    const std::wstring longDirectory = L"C:\\" + std::wstring(240, L'd');
    // The last dot is sought in the whole path, not just in the file name: "C:\add.ins\EOLWISE"
    // has none in its name and is cut in the folder's. Without any dot the extension is appended,
    // even to an empty path.
    const Case cases[] = {
        {L"C:\\Program Files\\Eolwise\\EOLWISE.dll", L"C:\\Program Files\\Eolwise\\EOLWISE.tlb"},
        {L"C:\\addins\\EOLWISE", L"C:\\addins\\EOLWISE.tlb"},
        {L"C:\\add.ins\\EOLWISE", L"C:\\add.tlb"},
        {L"C:\\addins\\EOLWISE.old.dll", L"C:\\addins\\EOLWISE.old.tlb"},
        {L"C:\\\u041F\u0451\u0442\u0440\\EOLWISE.dll",
         L"C:\\\u041F\u0451\u0442\u0440\\EOLWISE.tlb"},
        {L"EOLWISE.", L"EOLWISE.tlb"},
        {L"", L".tlb"},
        // 255 characters and no dot: 259 with ".tlb", the most that fits.
        {longDirectory + L"\\" + std::wstring(255 - longDirectory.size() - 1, L'f'),
         longDirectory + L"\\" + std::wstring(255 - longDirectory.size() - 1, L'f') + L".tlb"},
        {longDirectory + L"\\x.dll", longDirectory + L"\\x.tlb"},
    };
    for (const Case& c : cases) {
        wchar_t fallback[MAX_PATH];
        const std::string shown(c.path.begin(), c.path.end());
        ASSERT_TRUE(eolwise::TypeLibraryFallbackPath(c.path.c_str(), fallback)) << shown;
        EXPECT_TRUE(std::wstring(fallback) == c.expected) << shown;
    }
}

TEST(TypeLibraryPathTest, FallbackThatWouldNotFitIsRefusedUntouched) {
    // 256 characters is the shortest path refused: with ".tlb" and the zero it needs 261 places of
    // 260. 259 is the longest that fits a MAX_PATH buffer itself.
    for (size_t length : {256, 259}) {
        const std::wstring path = L"C:\\" + std::wstring(length - 3, L'f');
        wchar_t fallback[MAX_PATH];
        // Filled with a marker, so that a write at either end before the refusal can be seen.
        std::wmemset(fallback, L'x', MAX_PATH);
        EXPECT_FALSE(eolwise::TypeLibraryFallbackPath(path.c_str(), fallback)) << length;
        EXPECT_EQ(fallback[0], L'x') << "written before refusing";
        EXPECT_EQ(fallback[MAX_PATH - 1], L'x') << "written before refusing";
    }
}

TEST(TypeLibraryPathTest, HelpDirectoryKeepsTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    // A backslash, a slash and a drive's colon all count as separators. A bare file name gives an
    // empty directory, and a path that already ends in a separator stays as it is.
    const Case cases[] = {
        {L"C:\\addins\\EOLWISE.dll", L"C:\\addins\\"},
        {L"C:/addins/EOLWISE.dll", L"C:/addins/"},
        {L"C:EOLWISE.dll", L"C:"},
        {L"\\\\server\\share\\EOLWISE.dll", L"\\\\server\\share\\"},
        {L"EOLWISE.dll", L""},
        {L"C:\\addins\\", L"C:\\addins\\"},
    };
    for (const Case& c : cases) {
        wchar_t directory[MAX_PATH];
        eolwise::HelpDirectory(c.path, directory);
        EXPECT_EQ(std::wstring(directory), c.expected);
    }
}

std::string ThisProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string Registered(const char* subkey) {
    wchar_t libid[39];
    StringFromGUID2(eolwise::LIBID_Eolwise, libid, 39);
    // Only the 38 characters of the GUID are copied, without the zero. They are plain ASCII, so
    // narrowing loses nothing.
    const std::string key = "TypeLib\\" + std::string(libid, libid + 38) + "\\1.0\\" + subkey;
    char value[MAX_PATH] = {};
    // The size goes in as the buffer's length in bytes. RegQueryValueA reads the default value of
    // the subkey named.
    LONG size = sizeof(value);
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return value;
}

// This program has no TYPELIB resource: the library comes from the ".tlb" beside it.
class FallbackRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = ThisProgram();
        // Works out the expected path without the function under test: "Z:\build\tests.exe" gives
        // "Z:\build\tests.tlb".
        tlb_ = program.substr(0, program.rfind('.')) + ".tlb";
        // A file left by an interrupted run would give the failure test a library to load.
        DeleteFileA(tlb_.c_str());
        // RegisterEmbeddedTypeLibrary takes no module, so this start is what makes the test
        // program the module it works on. Registration needs no classes, hence the null table.
        eolwise::StartServerModule(GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override {
        // The result is ignored, because one of the tests registers nothing.
        UnRegisterTypeLib(eolwise::LIBID_Eolwise, 1, 0, 0x409, SYS_WIN32);
        DeleteFileA(tlb_.c_str());
    }
    std::string tlb_;
};

TEST_F(FallbackRegistrationTest, RegistersTheTlbBesideTheModuleWithItsDirectory) {
    // The library is copied under the test program's name, since the fallback looks for that name
    // and not for "eolwise.tlb".
    const std::string built = WindowsPath(EOLWISE_TYPELIB_DIR "/eolwise.tlb");
    ASSERT_TRUE(CopyFileA(built.c_str(), tlb_.c_str(), FALSE)) << built;
    const HRESULT hr = eolwise::RegisterEmbeddedTypeLibrary();
    ASSERT_HR(hr, S_OK);
    EXPECT_EQ(Registered("409\\win32"), tlb_);
    EXPECT_EQ(Registered("HELPDIR"), tlb_.substr(0, tlb_.rfind('\\') + 1));
}

TEST_F(FallbackRegistrationTest, NoLibraryOnEitherPathReturnsTheLoadFailure) {
    framework::ComPtr<ITypeLib> none;
    // The expected error is taken from the loader itself for the same absent file, which spares
    // the test from naming an HRESULT that may differ between systems.
    const HRESULT loadFailure = LoadTypeLib(eolwise::test::Wide(tlb_).c_str(), &none);
    ASSERT_TRUE(FAILED(loadFailure)) << "a library at " << tlb_;
    const HRESULT hr = eolwise::RegisterEmbeddedTypeLibrary();
    EXPECT_HR(hr, loadFailure);
    // A failed load must leave no entries behind.
    EXPECT_EQ(Registered("409\\win32"), "<missing>");
}

} // namespace
