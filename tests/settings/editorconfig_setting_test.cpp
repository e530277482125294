/*
 * Runs the load and save of FollowEditorConfig against the real registry under HKEY_CURRENT_USER.
 * The tests share two pieces of state, that global and the host's key, and put both back around
 * each case. A case may plant a raw value, then loads the mode and the setting, checks the global,
 * saves, and reads the registry back directly rather than through the module.
 */
#include "settings/editorconfig_setting.h"

#include "framework/owners.h"
#include "product_names.h"
#include "settings/mode_setting.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using eolwise::FollowEditorConfig;
using framework::UniqueRegKey;

constexpr char kHostKey[] = EOLWISE_HOST_KEY;
constexpr char kAddInKey[] = EOLWISE_ADD_IN_KEY;
constexpr char kValue[] = EOLWISE_EDITORCONFIG_VALUE;

// Creates the key if needed, so a value can be planted before any load has run. Type and bytes go
// in as given, which lets a row store something that is not a DWORD. A failed assertion leaves
// only this helper, not the calling test.
void WriteValue(DWORD type, const std::vector<unsigned char>& data) {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key.get(), kValue, 0, type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
}

// "none" when there is no such REG_DWORD.
std::string StoredValue() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value of another type fail too. A text left in place by save would
    // therefore read as "none", not as a number.
    if (RegGetValueA(HKEY_CURRENT_USER, kAddInKey, kValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return "none";
    }
    return std::to_string(value);
}

// Every case starts from a hive without the host's key and a module that has not read it yet,
// and loads as the module's start does: the mode first, which makes the key.
class EditorConfigSetting : public ::testing::Test {
protected:
    void SetUp() override {
        // The result is ignored because the key is normally absent here. SHDeleteKeyA removes the
        // subkeys as well, which RegDeleteKeyA would not.
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        FollowEditorConfig = true;
    }
    void TearDown() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        FollowEditorConfig = true;
    }
};

TEST_F(EditorConfigSetting, LoadsTheStoredValueOnWhenAbsentAndSavesOneOrZero) {
    // Any nonzero DWORD turns the setting on and is saved back as 1, so 7 becomes "1". The text
    // takes five bytes with its terminator, does not load, and leaves the setting on.
    const struct {
        const char* what;
        bool stored;
        DWORD type;
        std::vector<unsigned char> data;
        bool follow;
        const char* saved;
    } rows[] = {
        {"absent", false, REG_NONE, {}, true, "1"},
        {"REG_DWORD 0", true, REG_DWORD, {0, 0, 0, 0}, false, "0"},
        {"REG_DWORD 1", true, REG_DWORD, {1, 0, 0, 0}, true, "1"},
        {"REG_DWORD 7", true, REG_DWORD, {7, 0, 0, 0}, true, "1"},
        {"a text longer than four bytes", true, REG_SZ, {'o', 'f', 'f', '!', 0}, true, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // SetUp runs once for the whole table, so each row clears the key and the global itself.
        // Otherwise the 0 saved by one row would reach the next.
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        FollowEditorConfig = true;
        if (row.stored) {
            WriteValue(row.type, row.data);
        }
        eolwise::LoadModeFromRegistry();
        eolwise::LoadEditorConfigSettingFromRegistry();
        EXPECT_EQ(FollowEditorConfig, row.follow) << "after load";

        eolwise::SaveEditorConfigSettingToRegistry();
        EXPECT_EQ(StoredValue(), row.saved) << "after save";
    }
}

TEST_F(EditorConfigSetting, SaveStoresTheChangeAndCreatesNoKey) {
    eolwise::LoadModeFromRegistry();
    eolwise::LoadEditorConfigSettingFromRegistry();
    FollowEditorConfig = false;
    eolwise::SaveEditorConfigSettingToRegistry();
    EXPECT_EQ(StoredValue(), "0");

    // With the key gone, save has nowhere to write. It must leave it so rather than create the key
    // again.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kAddInKey), ERROR_SUCCESS);
    eolwise::SaveEditorConfigSettingToRegistry();
    UniqueRegKey key;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, KEY_READ, key.put()), ERROR_SUCCESS)
        << "save recreated the add-in key";
}

} // namespace
