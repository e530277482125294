// The two switches of the project's rules, each a REG_DWORD beside the mode: on when absent.
#include "framework/owners.h"
#include "product_names.h"
#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"
#include "settings/mode_setting.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using framework::UniqueRegKey;

constexpr char kHostKey[] = EOLWISE_HOST_KEY;
constexpr char kAddInKey[] = EOLWISE_ADD_IN_KEY;

struct Setting {
    const char* value;
    bool* follow;
    void (*load)();
    void (*save)();
};

const Setting kSettings[] = {
    {EOLWISE_EDITORCONFIG_VALUE, &eolwise::FollowEditorConfig,
     eolwise::LoadEditorConfigSettingFromRegistry, eolwise::SaveEditorConfigSettingToRegistry},
    {EOLWISE_GIT_ATTRIBUTES_VALUE, &eolwise::FollowGitAttributes,
     eolwise::LoadGitAttributesSettingFromRegistry, eolwise::SaveGitAttributesSettingToRegistry},
};

void WriteValue(const char* kValue, DWORD type, const std::vector<unsigned char>& data) {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key.get(), kValue, 0, type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
}

// "none" when there is no such REG_DWORD.
std::string StoredValue(const char* kValue) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, kAddInKey, kValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return "none";
    }
    return std::to_string(value);
}

// Every case starts from a hive without the host's key and a module that has not read it yet,
// and loads as the module's start does: the mode first, which makes the key.
class RuleSettings : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        for (const Setting& setting : kSettings) {
            *setting.follow = true;
        }
    }
};

TEST_F(RuleSettings, LoadTheStoredValueOnWhenAbsentAndSaveOneOrZero) {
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
    for (const Setting& setting : kSettings) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(setting.value) + ": " + row.what);
            Reset();
            if (row.stored) {
                WriteValue(setting.value, row.type, row.data);
            }
            eolwise::LoadModeFromRegistry();
            for (const Setting& each : kSettings) {
                each.load();
            }
            EXPECT_EQ(*setting.follow, row.follow) << "after load";
            for (const Setting& other : kSettings) {
                if (other.follow != setting.follow) {
                    EXPECT_TRUE(*other.follow) << other.value << " read this one's value";
                }
            }

            setting.save();
            EXPECT_EQ(StoredValue(setting.value), row.saved) << "after save";
        }
    }
}

TEST_F(RuleSettings, SaveStoresTheChangeAndCreatesNoKey) {
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.value);
        Reset();
        eolwise::LoadModeFromRegistry();
        setting.load();
        *setting.follow = false;
        setting.save();
        EXPECT_EQ(StoredValue(setting.value), "0");

        ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kAddInKey), ERROR_SUCCESS);
        setting.save();
        UniqueRegKey key;
        EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, KEY_READ, key.put()),
                  ERROR_SUCCESS)
            << "save recreated the add-in key";
    }
}

} // namespace
