/*
 * Checks how CurrentMode travels between the module and its registry value, using the real hive
 * under HKEY_CURRENT_USER. Load creates the keys and reads the value if there is one; save writes
 * the mode only into a key that already exists, so load has to come first. The helpers plant and
 * read raw types and bytes without going through the module, which shows exactly what save left
 * behind. CurrentMode and the host's key outlive a single test, so the fixture resets both before
 * and after each one.
 */
#include "settings/mode_setting.h"

#include "framework/owners.h"
#include "product_names.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using eolwise::CurrentMode;
using eolwise::LineEndingMode;
using framework::UniqueRegKey;

constexpr char kHostKey[] = EOLWISE_HOST_KEY;
constexpr char kAddInsKey[] = EOLWISE_ADD_INS_KEY;
constexpr char kAddInKey[] = EOLWISE_ADD_IN_KEY;
constexpr char kModeValue[] = EOLWISE_MODE_VALUE;

// True only if the key opens for reading; any failure counts as absent.
bool KeyExists(const char* path) {
    UniqueRegKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// A registry value as found, with its type and raw bytes. These mean something only when status is
// ERROR_SUCCESS.
struct StoredValue {
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
};

StoredValue ReadModeValue() {
    StoredValue value;
    UniqueRegKey key;
    // A missing key and a missing value both end as ERROR_FILE_NOT_FOUND. A test that must tell
    // them apart checks KeyExists as well.
    value.status = RegOpenKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, KEY_READ, key.put());
    if (value.status != ERROR_SUCCESS) {
        return value;
    }
    // Room for far more than the four bytes save writes. A value above 64 bytes would fail with
    // ERROR_MORE_DATA and come back without data.
    value.data.resize(64);
    DWORD size = static_cast<DWORD>(value.data.size());
    value.status =
        RegQueryValueExA(key.get(), kModeValue, nullptr, &value.type, value.data.data(), &size);
    // Cut to the bytes actually read, so that comparing vectors also checks the length.
    value.data.resize(value.status == ERROR_SUCCESS ? size : 0);
    return value;
}

// Creates the key if it is missing, so it works before the first load. A failed assertion returns
// from here but does not stop the calling test.
void WriteModeValue(DWORD type, const std::vector<unsigned char>& data) {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAddInKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), kModeValue, 0, type, data.data(),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// The mode as a number, since load also accepts values such as 7 that are compared here without
// naming an enumerator.
std::int32_t Mode() {
    return static_cast<std::int32_t>(CurrentMode);
}

// Every case starts from a hive without the host's key and a module that has not read it yet.
class ModeSetting : public ::testing::Test {
protected:
    void SetUp() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        // A value left over from before would be loaded as the mode, so a hive that cannot be
        // cleared stops the test before its body runs.
        ASSERT_FALSE(KeyExists(kHostKey)) << "could not clear HKCU\\" << kHostKey;
        CurrentMode = LineEndingMode::Default;
    }
    void TearDown() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        CurrentMode = LineEndingMode::Default;
    }
};

TEST_F(ModeSetting, FirstStartCreatesBothKeysAndFirstStopStoresDefault) {
    eolwise::LoadModeFromRegistry();

    EXPECT_TRUE(KeyExists(kAddInsKey)) << "parent key not created";
    EXPECT_TRUE(KeyExists(kAddInKey)) << "add-in key not created";
    // The key is known to exist by now, so this status speaks of the value alone.
    EXPECT_EQ(ReadModeValue().status, ERROR_FILE_NOT_FOUND) << "load must not write EnableM";
    EXPECT_EQ(Mode(), 0);

    eolwise::SaveModeToRegistry();
    const StoredValue stored = ReadModeValue();
    ASSERT_EQ(stored.status, ERROR_SUCCESS) << "EnableM not stored";
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.data, (std::vector<unsigned char>{0, 0, 0, 0}));
}

// One planted value and the mode expected after load; the same mode gives the bytes expected after
// save.
struct StoredCase {
    const char* what;
    DWORD type;
    std::vector<unsigned char> data;
    std::int32_t mode;
};

// Bytes count from the lowest up and missing ones are zero, so 34 12 loads as 0x1234. "Unix" takes
// five bytes with its terminator, one too many, and the mode stays 0.
const StoredCase kStoredCases[] = {
    {"REG_DWORD 2", REG_DWORD, {2, 0, 0, 0}, 2},
    {"REG_BINARY 01 00 00 00", REG_BINARY, {1, 0, 0, 0}, 1},
    {"REG_SZ of four characters", REG_SZ, {'U', 'n', 'i', 'x', 0}, 0},
    {"REG_DWORD 7", REG_DWORD, {7, 0, 0, 0}, 7},
    {"one byte 02", REG_BINARY, {2}, 2},
    {"two bytes 34 12", REG_BINARY, {0x34, 0x12}, 0x1234},
};

// Load takes any four bytes or fewer as the mode and ignores anything longer; save then leaves a
// REG_DWORD of the mode behind whatever was there.
TEST_F(ModeSetting, LoadsStoredValueAndSavesItBackAsDword) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        // SetUp does not run between rows, so each clears what the previous one saved.
        SHDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
        CurrentMode = LineEndingMode::Default;
        WriteModeValue(c.type, c.data);

        eolwise::LoadModeFromRegistry();
        EXPECT_EQ(Mode(), c.mode) << "mode after load";

        eolwise::SaveModeToRegistry();
        const StoredValue stored = ReadModeValue();
        ASSERT_EQ(stored.status, ERROR_SUCCESS) << "EnableM not stored";
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD)) << "type after save";
        // Unsigned, so the shifts only move bits. For 0x1234 the expected bytes are 34 12 00 00.
        const auto bits = static_cast<std::uint32_t>(c.mode);
        EXPECT_EQ(stored.data, (std::vector<unsigned char>{static_cast<unsigned char>(bits),
                                                           static_cast<unsigned char>(bits >> 8),
                                                           static_cast<unsigned char>(bits >> 16),
                                                           static_cast<unsigned char>(bits >> 24)}))
            << "data after save";
    }
}

TEST_F(ModeSetting, SaveStoresTheModeChangedSinceLoad) {
    WriteModeValue(REG_DWORD, {2, 0, 0, 0});
    eolwise::LoadModeFromRegistry();
    // Differs from the stored 2, so a save that kept the loaded value would be caught.
    CurrentMode = LineEndingMode::Unix;

    eolwise::SaveModeToRegistry();

    EXPECT_EQ(ReadModeValue().data, (std::vector<unsigned char>{1, 0, 0, 0}));
}

TEST_F(ModeSetting, SaveAfterKeyDeletedStoresNothingAndCreatesNothing) {
    eolwise::LoadModeFromRegistry();
    // Removes only the add-in's own key. The parent stays, which the check on kAddInsKey below
    // relies on.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kAddInKey), ERROR_SUCCESS);
    CurrentMode = LineEndingMode::Windows;

    eolwise::SaveModeToRegistry();

    EXPECT_FALSE(KeyExists(kAddInKey)) << "save recreated the add-in key";
    EXPECT_TRUE(KeyExists(kAddInsKey));
    EXPECT_EQ(Mode(), 2) << "save must not touch the mode";
}

} // namespace
