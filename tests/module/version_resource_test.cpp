// The version resource of the built DLL, as the system's version API reads it.

#include "build_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using eolwise::test::DllPath;

class VersionResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const DWORD size = GetFileVersionInfoSizeA(DllPath().c_str(), nullptr);
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(DllPath().c_str(), 0, size, block_.data()));
    }

    template <typename T> const T* Query(const std::string& path, UINT* length = nullptr) {
        void* value = nullptr;
        UINT size = 0;
        if (!VerQueryValueA(block_.data(), path.c_str(), &value, &size)) {
            return nullptr;
        }
        if (length != nullptr) {
            *length = size;
        }
        return static_cast<const T*>(value);
    }

    std::vector<char> block_;
};

TEST_F(VersionResourceTest, FixedPart) {
    const auto* fixed = Query<VS_FIXEDFILEINFO>("\\");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010003u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010003u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionResourceTest, OneTranslationAndEveryString) {
    UINT length = 0;
    const auto* translation = Query<WORD>("\\VarFileInfo\\Translation", &length);
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 4u) << "one language and code page pair";
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    const std::pair<const char*, const char*> strings[] = {
        {"Comments", "Add-in for Visual Studio 6"},
        {"CompanyName", ""},
        {"FileDescription", "Eolwise Add-in for Visual Studio 6"},
        {"FileVersion", "1.03.0"},
        {"InternalName", "Eolwise"},
        {"OriginalFilename", "Eolwise.DLL"},
        {"PrivateBuild", ""},
        {"ProductName", "Eolwise Add-in for Visual Studio 6"},
        {"ProductVersion", "1.03.0"},
        {"SpecialBuild", ""},
        {"LegalCopyright", "Copyright (C) 2026 the Eolwise authors"},
        {"LegalTrademarks", "All trademarks belong to their owners"},
    };
    for (const auto& [key, expected] : strings) {
        const char* value = Query<char>(std::string("\\StringFileInfo\\040904b0\\") + key);
        ASSERT_NE(value, nullptr) << key << " missing";
        EXPECT_STREQ(value, expected) << key;
    }
}

} // namespace
