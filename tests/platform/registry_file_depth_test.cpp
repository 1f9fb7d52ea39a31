// A deep key path in a .reg file costs the parse in proportion to its length: each parent key
// is its own name, not a copy of the path so far. The work is counted in bytes allocated, which
// every copy of a path pays.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/registry_file_format.h"

namespace {

std::atomic<std::size_t> allocatedBytes{0};

}  // namespace

// Every allocation of this test program passes through here. GCC sees the replaced operators
// inlined into standard containers and takes malloc and free here for a mismatch with new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void operator delete(void* pointer) noexcept {
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
#pragma GCC diagnostic pop

namespace lumenpyx::platform {
namespace {

std::string DeepSection(std::size_t depth) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER";
    for (std::size_t level = 0; level < depth; ++level) {
        text += "\\k";
    }
    return text + "]\r\n\"v\"=dword:1\r\n";
}

std::size_t BytesAllocatedToParse(const std::string& bytes) {
    const std::size_t before = allocatedBytes.load();
    const RegistryFile file = ParseRegistryFile(bytes);
    const std::size_t used = allocatedBytes.load() - before;
    EXPECT_TRUE(file.hasHeader);
    return used;
}

TEST(RegistryFileDepthTest, DoublingTheDepthAtMostDoublesTheWork) {
    constexpr std::size_t depth = 2000;
    const std::string shallow = DeepSection(depth);
    const std::string deep = DeepSection(2 * depth);
    const std::size_t shallowWork = BytesAllocatedToParse(shallow);
    const std::size_t deepWork = BytesAllocatedToParse(deep);
    // Twice the work for twice the input, with room for the containers' growth in steps; a
    // copy of the path per parent would make it four times.
    EXPECT_LT(static_cast<double>(deepWork), 2.5 * static_cast<double>(shallowWork));

    const RegistryFile file = ParseRegistryFile(deep);
    std::u16string path = u"hkey_current_user";
    for (std::size_t level = 0; level < 2 * depth; ++level) {
        path += u"\\k";
    }
    ASSERT_NE(file.keys.Find(path), nullptr);
    EXPECT_EQ(file.keys.at(path).values.size(), 1u);
    EXPECT_EQ(file.keys.count(path.substr(0, path.size() - 2)), 1u);
    EXPECT_EQ(file.keys.count(path + u"\\k"), 0u);
}

TEST(RegistryFileDepthTest, KeysReadInTurnWithTheirPathsAfterDeletions) {
    const RegistryFile file = ParseRegistryFile(
        "REGEDIT4\n[HKCU\\A\\B\\C]\n\"v\"=dword:1\n[HKCU\\A\\B C]\n[HKLM\\X]\n[HKCU\\A\\D]\n"
        "[-HKCU\\A\\B]\n[HKCU\\\\Empty]\n");
    std::vector<std::u16string> paths;
    for (const auto& [path, key] : file.keys) {
        paths.push_back(path);
        EXPECT_EQ(file.keys.Find(path), &key);
    }
    const std::vector<std::u16string> expected = {
        u"hkey_current_user",    u"hkey_current_user\\",       u"hkey_current_user\\\\empty",
        u"hkey_current_user\\a", u"hkey_current_user\\a\\b c", u"hkey_current_user\\a\\d",
        u"hkey_local_machine",   u"hkey_local_machine\\x",
    };
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(file.keys.find(u"hkey_current_user\\a\\b"), file.keys.end());
    EXPECT_EQ(file.keys.find(u"hkey_current_user\\a")->first, u"hkey_current_user\\a");
    EXPECT_THROW(file.keys.at(u"hkey_current_user\\a\\b\\c"), std::out_of_range);
}

}  // namespace
}  // namespace lumenpyx::platform
