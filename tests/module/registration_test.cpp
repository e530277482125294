// Registration as a registration tool does it: Wine's regsvr32 on the built DLL, with the
// registry read back afterwards.

#include "build_paths.h"

#include "guids.h"
#include "product_names.h"
#include "module/class_registration.h"

#include "framework/owners.h"
#include "framework/result.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace {

using eolwise::test::DllPath;
using eolwise::test::Wide;
using framework::UniqueRegKey;

// These names come from macros, so the tests follow a change of the product's names; the default
// texts spelled out in ExpectedLayout do not.
constexpr char kProgId[] = EOLWISE_PROG_ID;
constexpr char kVersionIndependentProgId[] = EOLWISE_VERSION_INDEPENDENT_PROG_ID;
constexpr char kAddInKey[] = EOLWISE_ADD_IN_KEY;

std::string Clsid(REFGUID guid) {
    // A GUID in braces takes 38 characters, and the terminating zero makes 39.
    char text[39];
    eolwise::ClsidRegistryForm(guid, text);
    return text;
}

std::string ClassKey() {
    return "CLSID\\" + Clsid(eolwise::CLSID_DSAddIn);
}

// Runs the tool as a child process and hands back its exit code. ~0u stands for a process that
// could not be started. A run still going after a minute fails the wait and reports STILL_ACTIVE,
// 259, so a caller comparing with 0 fails too.
DWORD RunRegsvr32(const std::wstring& arguments) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // The /s switch suppresses the tool's message boxes, which would hold up an unattended run
    // until the wait gives up.
    std::wstring command = std::wstring(system) + L"\\regsvr32.exe /s " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Made before the call because CreateProcessW may write into the command line it is given.
    // Each wide character is cut to a char, which is enough for a message.
    const std::string shown(command.begin(), command.end());
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "CreateProcess(" << shown << ") failed, error " << GetLastError();
        return ~0u;
    }
    // The caller of CreateProcess has to close both handles, so both get an owner, even though the
    // thread's is not used otherwise.
    const framework::UniqueFileHandle processHandle(process.hProcess);
    const framework::UniqueFileHandle threadHandle(process.hThread);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << shown;
    DWORD code = ~0u;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

DWORD Register() {
    // The quotes keep a path with spaces together as one argument.
    return RunRegsvr32(L"\"" + Wide(DllPath()) + L"\"");
}
DWORD Unregister() {
    return RunRegsvr32(L"/u \"" + Wide(DllPath()) + L"\"");
}

// A key counts as existing when it can be opened for reading; any other outcome, not just an
// absent key, gives false.
bool KeyExists(HKEY root, const std::string& path) {
    UniqueRegKey key;
    const bool exists = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    if (!exists) {
        key.release();
    }
    return exists;
}

// The value as stored, with its type; "<missing>" when it cannot be read.
std::string ReadText(const std::string& path, const char* name, DWORD* type = nullptr) {
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        key.release();
        return "<missing>";
    }
    // A value longer than 1024 bytes makes the query fail with ERROR_MORE_DATA and is therefore
    // reported as "<missing>". The type is passed on only after a successful read, so a caller's
    // preset stays in place otherwise.
    std::vector<char> data(1024);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD stored = REG_NONE;
    if (RegQueryValueExA(key.get(), name, nullptr, &stored, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    if (type != nullptr) {
        *type = stored;
    }
    // Stored with its terminating zero: the last byte counted is the zero.
    EXPECT_TRUE(size > 0 && data[size - 1] == '\0') << path << " " << (name ? name : "(default)");
    // The counted zero is dropped: "Eolwise" is stored as 8 bytes and comes back as 7 characters.
    // Using the length instead of the first zero keeps an embedded zero in the text, where a
    // comparison will notice it.
    return std::string(data.data(), size > 0 ? size - 1 : 0);
}

// One registry value that registration must leave behind. A null value name means the key's
// default value, as it does for RegQueryValueExA.
struct LayoutCase {
    std::string key;
    const char* value;
    std::string data;
};

// Built anew at each call, since the class key and the DLL's path are known only at run time.
std::vector<LayoutCase> ExpectedLayout() {
    const std::string clsid = Clsid(eolwise::CLSID_DSAddIn);
    const std::string classKey = ClassKey();
    return {
        {kProgId, nullptr, "Eolwise"},
        {std::string(kProgId) + "\\CLSID", nullptr, clsid},
        {kVersionIndependentProgId, nullptr, "Eolwise"},
        {std::string(kVersionIndependentProgId) + "\\CLSID", nullptr, clsid},
        {classKey, nullptr, "Eolwise"},
        {classKey + "\\ProgID", nullptr, kProgId},
        {classKey + "\\VersionIndependentProgID", nullptr, kVersionIndependentProgId},
        {classKey + "\\InprocServer32", nullptr, DllPath()},
        {classKey + "\\InprocServer32", "ThreadingModel", "both"},
        {classKey + "\\Description", nullptr, "Remove Ctrl+M characters on file save"},
    };
}

std::string TypeLibKey() {
    // These entries hang under the library's own identifier and version, apart from the class
    // keys, so removing the class can leave them in place.
    return "TypeLib\\" + Clsid(eolwise::LIBID_Eolwise) + "\\1.0";
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier run may have left, and so requires that unregistering succeeds
        // even when nothing is registered.
        ASSERT_EQ(Unregister(), 0u) << "regsvr32 /u before the test";
        // Comes after the unregistration, because that run loads the module too and can write the
        // key again. The result is ignored, as the key need not exist.
        RegDeleteKeyA(HKEY_CURRENT_USER, kAddInKey);
    }
    // Takes away the class keys only; the type library's entries and the add-in key outlast the
    // test.
    void TearDown() override { Unregister(); }

    static void ExpectLayout() {
        for (const LayoutCase& row : ExpectedLayout()) {
            // Preset to a type no row expects, so an unreadable value fails on its type as well as
            // on its text.
            DWORD type = REG_NONE;
            EXPECT_EQ(ReadText(row.key, row.value, &type), row.data)
                << row.key << " " << (row.value ? row.value : "(default)");
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << row.key;
        }
    }
};

TEST_F(RegistrationTest, WritesEveryKeyOfTheLayoutAndTheTypeLibrary) {
    ASSERT_EQ(Register(), 0u) << "regsvr32 exit code";
    ExpectLayout();

    std::string directory = DllPath();
    // Cuts after the last backslash and keeps it: "Z:\build\EOLWISE.dll" becomes "Z:\build\", the
    // form in which HELPDIR is stored.
    directory.resize(directory.find_last_of('\\') + 1);
    EXPECT_EQ(ReadText(TypeLibKey(), nullptr), EOLWISE_TYPE_LIBRARY_HELP);
    EXPECT_EQ(ReadText(TypeLibKey() + "\\409\\win32", nullptr), DllPath());
    EXPECT_EQ(ReadText(TypeLibKey() + "\\HELPDIR", nullptr), directory);
    // Registering a type library also enters its automation interfaces, each pointing back to the
    // library by identifier and version.
    const std::string interfaceKey = "Interface\\" + Clsid(eolwise::IID_ICommands);
    EXPECT_EQ(ReadText(interfaceKey, nullptr), "ICommands");
    EXPECT_EQ(ReadText(interfaceKey + "\\TypeLib", nullptr), Clsid(eolwise::LIBID_Eolwise));
    EXPECT_EQ(ReadText(interfaceKey + "\\TypeLib", "Version"), "1.0");

    // The module's start and stop ran inside the registration run.
    UniqueRegKey addIn;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, KEY_READ, addIn.put()), ERROR_SUCCESS)
        << "the add-in key after registration";
    DWORD type = REG_NONE;
    // The expected mode is 0, so the preset must be something else; otherwise a query that wrote
    // nothing would pass.
    DWORD mode = 99;
    DWORD size = sizeof(mode);
    EXPECT_EQ(RegQueryValueExA(addIn.get(), EOLWISE_MODE_VALUE, nullptr, &type,
                               reinterpret_cast<BYTE*>(&mode), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(mode, 0u);
}

TEST_F(RegistrationTest, RegisteringTwiceRewritesTheSameLayout) {
    ASSERT_EQ(Register(), 0u) << "first run";
    // The second run meets every key already in place and has to overwrite the values instead of
    // failing.
    ASSERT_EQ(Register(), 0u) << "second run";
    ExpectLayout();
}

TEST_F(RegistrationTest, UnregisteringRemovesClassKeysWithNestedSubkeysAndKeepsTheTypeLibrary) {
    ASSERT_EQ(Register(), 0u);
    // RegDeleteKey refuses a key that has subkeys, so removal has to work from the bottom up.
    // These paths put foreign keys two or more levels below each of the three roots, one of them
    // under InprocServer32, which registration creates itself.
    const std::vector<std::string> added = {
        std::string(kProgId) + "\\shell\\open\\command",
        std::string(kVersionIndependentProgId) + "\\CurVer\\deeper",
        ClassKey() + "\\InprocServer32\\extra\\deeper\\deepest",
        ClassKey() + "\\Implemented Categories\\" + Clsid(eolwise::CLSID_Commands),
    };
    for (const std::string& path : added) {
        UniqueRegKey key;
        // RegCreateKeyExA also creates the levels in between, so naming the deepest key is enough.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, key.put(), nullptr),
                  ERROR_SUCCESS)
            << path;
        // The size of 2 counts the "x" and its terminating zero.
        RegSetValueExA(key.get(), "marker", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    }

    ASSERT_EQ(Unregister(), 0u) << "regsvr32 /u exit code";
    // Checking the three top keys suffices, because no subkey can outlive its parent.
    for (const std::string& path :
         {std::string(kProgId), std::string(kVersionIndependentProgId), ClassKey()}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, path)) << path << " still there";
    }
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, TypeLibKey())) << "type library entries removed";
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" + Clsid(eolwise::IID_ICommands)));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kAddInKey)) << "the add-in key removed";
}

TEST_F(RegistrationTest, UnregisteringWhenNothingIsRegisteredSucceedsAndWritesNothing) {
    // SetUp has already unregistered once, so this run finds no class keys to delete.
    ASSERT_EQ(Unregister(), 0u) << "regsvr32 /u exit code";
    for (const std::string& path :
         {std::string(kProgId), std::string(kVersionIndependentProgId), ClassKey()}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, path)) << path << " appeared";
    }
}

// Wine does not enforce access rights on registry handles, so a read-only classes root cannot
// be had; a classes root that refuses new keys can: this process's HKEY_CLASSES_ROOT mapped onto
// a volatile key, under which a lasting key cannot be created. The first ProgID key fails, and
// nothing after it is written.
TEST_F(RegistrationTest, AClassesRootThatRefusesNewKeysStopsTheRegistration) {
    // The DLL is loaded into this process because the override below works only for the process
    // that makes it; a regsvr32 child would see the real classes root.
    const HMODULE module = LoadLibraryA(DllPath().c_str());
    ASSERT_NE(module, nullptr) << "LoadLibrary error " << GetLastError();
    const auto registerServer =
        reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    UniqueRegKey typeLibraries;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_ALL_ACCESS, typeLibraries.put()),
              ERROR_SUCCESS);
    // Unregistering leaves the type library's entries, so those of earlier tests are removed here,
    // while HKEY_CLASSES_ROOT is still the real one. Otherwise the last check could not tell
    // whether this registration wrote them.
    eolwise::DeleteKeyTree(typeLibraries.get(), Clsid(eolwise::LIBID_Eolwise).c_str());

    constexpr char kVolatileRoot[] = "Software\\Eolwise volatile classes root";
    UniqueRegKey root;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kVolatileRoot, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, root.put(), nullptr),
              ERROR_SUCCESS);
    // No assertion may stand between here and the restoring call: a return in between would leave
    // the rest of the process with the volatile root.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, root.get()), ERROR_SUCCESS);
    const HRESULT hr = registerServer();
    // Preset so that a failed query cannot look like zero subkeys.
    DWORD subkeys = ~0u;
    RegQueryInfoKeyA(root.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    // Brings back the real classes root, which the KeyExists checks at the end have to look at.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    // The handle is closed before its key is deleted. All results are kept in locals, so the
    // expectations can wait until everything is undone.
    root.reset();
    RegDeleteKeyA(HKEY_CURRENT_USER, kVolatileRoot);
    FreeLibrary(module);

    // The Win32 error 1021 is 0x3FD, so the HRESULT expected is 0x800703FD.
    EXPECT_HR(hr, framework::HResultFromWin32(ERROR_CHILD_MUST_BE_VOLATILE))
        << "expected the key creation's error";
    EXPECT_EQ(subkeys, 0u) << "keys written under the refusing root";
    for (const std::string& path :
         {std::string(kProgId), std::string(kVersionIndependentProgId), ClassKey(), TypeLibKey()}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, path)) << path << " written";
    }
}

// A default value read back wide; "<missing>" when it cannot be read.
std::wstring ReadWideText(const std::wstring& path) {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        key.release();
        return L"<missing>";
    }
    wchar_t data[MAX_PATH + 1] = {};
    // One character is held back from the query: of 522 bytes it may fill 520. As the buffer
    // starts zeroed, the text ends properly even if the stored value has no terminating zero.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                         &size) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    return data;
}

// Converts to UTF-8, so that different Cyrillic names stay different in the comparison and
// readable in a failure message. Cutting each character to a char would not ensure that.
std::string Shown(const std::wstring& text) {
    char narrow[2 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
    return narrow;
}

// A DLL in a folder whose name the ANSI code page can't hold, as a user's profile in Cyrillic
// on a Western system is: it registers its true path, and the class it registers is created
// from it.
TEST_F(RegistrationTest, ADllInAFolderOutsideTheCodePageRegistersItsTruePath) {
    // Written as escapes, so the name does not depend on the encoding in which the source is read.
    const std::wstring name = L"\u041F\u0451\u0442\u0440";
    BOOL lossy = FALSE;
    char narrow[16] = {};
    // Windows sets the flag when a character had to be replaced by the default one. On a system
    // whose code page does hold the name, the test would prove nothing, hence the assertion.
    WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow, sizeof(narrow), nullptr, &lossy);
    ASSERT_TRUE(lossy) << "the ANSI code page " << GetACP() << " holds the folder's name";
    wchar_t temporary[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temporary);
    // GetTempPathW returns a path with a closing backslash, so the name can follow directly. The
    // process id keeps simultaneous runs apart.
    const std::wstring folder = temporary + name + L"-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring dll = folder + L"\\EOLWISE.dll";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    ASSERT_TRUE(CopyFileW(Wide(DllPath()).c_str(), dll.c_str(), FALSE)) << GetLastError();

    // An expectation, so a failed registration does not end the test before the folder is cleaned
    // up.
    EXPECT_EQ(RunRegsvr32(L"\"" + dll + L"\""), 0u) << "regsvr32 exit code";
    EXPECT_EQ(Shown(ReadWideText(Wide(ClassKey()) + L"\\InprocServer32")), Shown(dll));
    const std::wstring library = Wide(TypeLibKey());
    EXPECT_EQ(Shown(ReadWideText(library + L"\\409\\win32")), Shown(dll));
    EXPECT_EQ(Shown(ReadWideText(library + L"\\HELPDIR")), Shown(folder + L"\\"));
    ASSERT_HR(S_OK, CoInitialize(nullptr));
    {
        // The inner block releases the object before CoUninitialize, which may unload the DLL its
        // code lives in.
        framework::ComPtr<IUnknown> addIn;
        EXPECT_HR(S_OK, CoCreateInstance(eolwise::CLSID_DSAddIn, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&addIn)));
        // The handle is found only if this very copy is loaded. Without the check, a class created
        // from the built DLL would pass unnoticed.
        EXPECT_NE(GetModuleHandleW(dll.c_str()), nullptr) << "the class came from another file";
    }
    CoUninitialize();

    EXPECT_EQ(RunRegsvr32(L"/u \"" + dll + L"\""), 0u) << "regsvr32 /u exit code";
    // The DLL's own unregistration leaves the type library registered, here with a path into a
    // folder about to go, so it is removed by identifier, version 1.0 and language.
    UnRegisterTypeLib(eolwise::LIBID_Eolwise, 1, 0, 0x409, SYS_WIN32);
    // A loaded DLL cannot be deleted, so this follows CoUninitialize, and the folder has to be
    // empty before it can go in turn.
    DeleteFileW(dll.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace
