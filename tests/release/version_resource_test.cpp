// The version resources of the shipped binaries, read back as Windows reads them
// (GetFileVersionInfoW), so that Explorer's and an installer's view of each file is the
// project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumenpyx/version.h"

namespace {

// One row per binary; the test suite below runs every TEST_P once for each row, so a new binary
// needs only a new row.
struct ShippedFile {
    const char* builtPath;
    DWORD fileType;
    const wchar_t* description;
};

const ShippedFile shippedFiles[] = {
    {LUMENPYX_RELEASE_LIBRARY, VFT_DLL, L"lumenpyx A/B experiment client"},
    {LUMENPYX_RELEASE_PYX, VFT_APP, L"lumenpyx host and authoring tool"},
    {LUMENPYX_RELEASE_REPORTER, VFT_DLL, L"lumenpyx development telemetry reporter"},
};

class VersionResource : public ::testing::TestWithParam<ShippedFile> {
  protected:
    void SetUp() override {
        // CMake gives Unix paths; the Windows runtime reaches them through drive Z:.
        path = std::filesystem::absolute(GetParam().builtPath).make_preferred();
        // The call demands this out-parameter but only sets it to zero, so nothing reads it.
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // data holding a whole resource.
        ASSERT_NE(size, 0u) << path << " has no version resource";
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    }

    // The value of the U.S. English, Unicode string table, or empty.
    std::wstring StringValue(const std::wstring& name) {
        void* value = nullptr;
        UINT length = 0;
        // The table's name is the language 0409 followed by the code page 04B0, both in
        // hexadecimal; 04B0 is 1200, UTF-16.
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        // On success value points into data, so it needs no freeing but is good only while data is
        // unchanged.
        if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) {
            return {};
        }
        // For strings the length counts characters with the terminating null, which is dropped
        // here; the check for zero above keeps the subtraction from wrapping.
        return std::wstring(static_cast<const wchar_t*>(value), length - 1);
    }

    std::filesystem::path path;
    std::vector<BYTE> data;
};

TEST_P(VersionResource, FixedVersionsAreTheProjectVersion) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
    // For the root block the length is in bytes, unlike the character count of a string value.
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts: version 1.2.3 gives 0x00010002 here and 0x00030000 below,
    // with the fourth part zero.
    const DWORD mostSignificant = (LUMENPYX_VERSION_MAJOR << 16) | LUMENPYX_VERSION_MINOR;
    const DWORD leastSignificant = LUMENPYX_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, mostSignificant);
    EXPECT_EQ(fixed->dwFileVersionLS, leastSignificant);
    EXPECT_EQ(fixed->dwProductVersionMS, mostSignificant);
    EXPECT_EQ(fixed->dwProductVersionLS, leastSignificant);
    EXPECT_EQ(fixed->dwFileType, GetParam().fileType);
}

TEST_P(VersionResource, StringsNameTheProductAndTheFile) {
    // Widens the narrow literal one char at a time, which is right for ASCII text; sizeof counts
    // the terminating null, hence the - 1.
    const std::wstring version(LUMENPYX_VERSION_STRING,
                               LUMENPYX_VERSION_STRING + sizeof LUMENPYX_VERSION_STRING - 1);
    EXPECT_EQ(StringValue(L"ProductName"), L"lumenpyx");
    EXPECT_EQ(StringValue(L"ProductVersion"), version);
    EXPECT_EQ(StringValue(L"FileVersion"), version);
    EXPECT_EQ(StringValue(L"FileDescription"), GetParam().description);
    // Compared with the name on disk, so renaming a binary means changing its resource too.
    EXPECT_EQ(StringValue(L"OriginalFilename"), path.filename().wstring());
    EXPECT_NE(StringValue(L"LegalCopyright").find(L"MIT"), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(ShippedFiles, VersionResource, ::testing::ValuesIn(shippedFiles));

}  // namespace
