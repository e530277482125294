// Class registration for a class without ProgIDs: the class key alone, and HKEY_CLASSES_ROOT
// itself never written in a ProgID key's place.

#include "module/class_registration.h"
#include "module/server_module_record.h"

#include "framework/owners.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using framework::UniqueRegKey;

// A CLSID of this test alone.
constexpr GUID kTestClass = {
    0x3E1D7C55, 0x2B7A, 0x4C3F, {0x9A, 0x61, 0x5F, 0x0B, 0x8E, 0x44, 0x19, 0xD2}};

// A CLSID in registry form takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the
// terminating null that makes 39.
std::string ClassKey() {
    char clsid[39];
    eolwise::ClsidRegistryForm(kTestClass, clsid);
    return std::string("CLSID\\") + clsid;
}

// An empty path reads the value of HKEY_CLASSES_ROOT itself. A failed query gives the marker
// "<missing>", which stays distinct from a key whose value is empty.
std::string DefaultValue(const std::string& path) {
    char value[MAX_PATH] = {};
    LONG size = sizeof(value);
    if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), value, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return value;
}

TEST(ClassRegistrationTest, WithoutProgIdsOnlyTheClassKeyIsWrittenAndRemoved) {
    eolwise::StartServerModule(GetModuleHandleA(nullptr), nullptr);
    // An empty ProgID used as a subkey name would mean the root key itself, so its value is kept
    // for comparison after each write.
    const std::string rootBefore = DefaultValue("");
    // The cast gives both list elements the same type; a bare nullptr beside a string literal
    // would not compile here.
    for (const char* progId : {static_cast<const char*>(nullptr), ""}) {
        const HRESULT hr =
            eolwise::WriteClassRegistration(kTestClass, progId, progId, 1, eolwise::ThreadingBoth);
        EXPECT_HR(hr, S_OK);
        EXPECT_EQ(DefaultValue(""), rootBefore) << "HKEY_CLASSES_ROOT's own value written";
        EXPECT_NE(DefaultValue(ClassKey() + "\\InprocServer32"), "<missing>");
        EXPECT_EQ(DefaultValue(ClassKey() + "\\ProgID"), "<missing>") << "a ProgID of nothing";

        EXPECT_HR(eolwise::RemoveClassRegistration(kTestClass, progId, progId), S_OK);
        EXPECT_EQ(DefaultValue(ClassKey()), "<missing>") << "class key left";
    }
}

TEST(ClassRegistrationTest, DeleteKeyTreeReportsAMissingKeyAndRemovesANestedOne) {
    UniqueRegKey software;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, software.put()),
              ERROR_SUCCESS);
    constexpr char kTree[] = "Eolwise key tree test";
    // The paths give a key with two children, a branch three levels deep and a lone sibling.
    // Windows' plain key deletion refuses a key that has subkeys, so the removal has to reach the
    // leaves first. Each handle is closed at the end of its pass, before the deletion.
    for (const char* path : {"a\\b\\c", "a\\d", "e"}) {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExA(software.get(), (std::string(kTree) + "\\" + path).c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(eolwise::DeleteKeyTree(software.get(), kTree), ERROR_SUCCESS);
    UniqueRegKey gone;
    EXPECT_EQ(RegOpenKeyExA(software.get(), kTree, 0, KEY_READ, gone.put()), ERROR_FILE_NOT_FOUND);
    gone.release();
    // A second deletion must report that the key is missing instead of passing as success.
    EXPECT_EQ(eolwise::DeleteKeyTree(software.get(), kTree), ERROR_FILE_NOT_FOUND);
}

} // namespace
