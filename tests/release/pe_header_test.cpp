// The headers of the shipped pyx.exe as the Windows loader reads them: large-address-aware, so
// that a 32-bit pyx on 64-bit Windows has 4 GiB of address space for large records.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(PeHeader, PyxIsLargeAddressAware) {
    // CMake gives Unix paths; the Windows runtime reaches them through drive Z:.
    const std::filesystem::path path =
        std::filesystem::absolute(LUMENPYX_RELEASE_PYX).make_preferred();
    std::ifstream stream(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(stream)), {});
    IMAGE_DOS_HEADER dos;
    ASSERT_GE(image.size(), sizeof(dos));
    std::memcpy(&dos, image.data(), sizeof(dos));
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_FILE_HEADER file;
    const std::size_t fileHeader = static_cast<std::size_t>(dos.e_lfanew) + sizeof(DWORD);
    ASSERT_GE(image.size(), fileHeader + sizeof(file));
    ASSERT_EQ(image.compare(static_cast<std::size_t>(dos.e_lfanew), 4, std::string("PE\0\0", 4)),
              0);
    std::memcpy(&file, image.data() + fileHeader, sizeof(file));
    EXPECT_NE(file.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0);
}

}  // namespace
