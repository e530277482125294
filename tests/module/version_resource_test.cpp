// The version resource of the built DLL, as the system's version API reads it, against the
// header it is built from.

#include "build_paths.h"
#include "version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using eolwise::test::DllPath;

// Fixture that copies the DLL's version block into block_ before each test. Query returns pointers
// into that buffer, so they hold only while the fixture lives and block_ is not resized.
class VersionResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const DWORD size = GetFileVersionInfoSizeA(DllPath().c_str(), nullptr);
        // A size of zero is how the call reports failure. The fatal assertion also keeps the test
        // body from querying an empty block.
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(DllPath().c_str(), 0, size, block_.data()));
    }

    // Looks up one path in the block and returns null if it is not there. The cast to T is
    // unchecked, so the caller must name the type that the path really holds. The length counts
    // bytes for binary values but characters for strings.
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
    constexpr DWORD kNumbers[] = {EOLWISE_VERSION_NUMBERS};
    const DWORD high = kNumbers[0] << 16 | kNumbers[1];
    const DWORD low = kNumbers[2] << 16 | kNumbers[3];
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileFlags, 0u) << "a release build, neither debug nor pre-release";
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResourceTest, OneTranslationAndEveryString) {
    UINT length = 0;
    const auto* translation = Query<WORD>("\\VarFileInfo\\Translation", &length);
    ASSERT_NE(translation, nullptr);
    // Four bytes are two WORDs, so this must hold before translation[1] is read.
    ASSERT_EQ(length, 4u) << "one language and code page pair";
    EXPECT_EQ(translation[0], 0x0409);
    // 1200 is 0x04B0. Together with 0x0409 it spells the 040904b0 in the string paths below, so
    // the strings are looked up under the pair that is declared here.
    EXPECT_EQ(translation[1], 1200);

    const std::pair<const char*, const char*> strings[] = {
        {"Comments", EOLWISE_VERSION_COMMENTS},
        {"CompanyName", EOLWISE_VERSION_COMPANY},
        {"FileDescription", EOLWISE_VERSION_DESCRIPTION},
        {"FileVersion", EOLWISE_VERSION_TEXT},
        {"InternalName", EOLWISE_VERSION_INTERNAL_NAME},
        {"LegalCopyright", EOLWISE_VERSION_COPYRIGHT},
        {"LegalTrademarks", EOLWISE_VERSION_TRADEMARKS},
        {"OriginalFilename", EOLWISE_VERSION_FILE_NAME},
        {"PrivateBuild", EOLWISE_VERSION_PRIVATE_BUILD},
        {"ProductName", EOLWISE_VERSION_PRODUCT_NAME},
        {"ProductVersion", EOLWISE_VERSION_TEXT},
        {"SpecialBuild", EOLWISE_VERSION_SPECIAL_BUILD},
    };
    for (const auto& [key, expected] : strings) {
        const char* value = Query<char>(std::string("\\StringFileInfo\\040904b0\\") + key);
        // A missing string ends the test here, while a wrong text is only recorded and the loop
        // goes on to the next key.
        ASSERT_NE(value, nullptr) << key << " missing";
        EXPECT_STREQ(value, expected) << key;
    }
}

} // namespace
