// The code in docs/integration.md is quoted from the standalone examples, which the release
// tests build against an installed tree and run, so a change to either shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/registry_fixture.h"

namespace lumenpyx::testing {
namespace {

// Binary mode keeps line endings as they are on disk for the comparison. A file that cannot be
// opened gives an empty string, which then fails the searches below.
std::string SourceFile(const std::string& relativePath) {
    std::ifstream stream(TestSourceFile(relativePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

struct QuotedFile {
    const char* fence;
    const char* relativePath;
};

class IntegrationGuide : public ::testing::TestWithParam<QuotedFile> {};

TEST_P(IntegrationGuide, QuotesTheExampleVerbatim) {
    const std::string guide = SourceFile("../docs/integration.md");
    // The newline ends the tag, so that "c" does not match the opening of a "cpp" or "cmake"
    // block. Only the first block with a given tag is compared.
    const std::string opening = std::string("```") + GetParam().fence + "\n";
    const std::size_t start = guide.find(opening);
    ASSERT_NE(start, std::string::npos) << "no " << GetParam().fence << " block";
    const std::size_t end = guide.find("```", start + opening.size());
    ASSERT_NE(end, std::string::npos);
    const std::string quoted = guide.substr(start + opening.size(), end - start - opening.size());
    // An empty quote would be found in every file, so a block of 200 bytes or fewer fails here.
    ASSERT_GT(quoted.size(), 200u);
    // The quote may be a part of the example, but must be one unbroken run of the same bytes.
    EXPECT_NE(SourceFile(GetParam().relativePath).find(quoted), std::string::npos)
        << "docs/integration.md no longer quotes " << GetParam().relativePath;
}

INSTANTIATE_TEST_SUITE_P(Examples, IntegrationGuide,
                         ::testing::Values(QuotedFile{"cpp", "../examples/host/cpp_host.cpp"},
                                           QuotedFile{"c", "../examples/host/c_host.c"},
                                           QuotedFile{"cmake", "../examples/host/CMakeLists.txt"}));

}  // namespace
}  // namespace lumenpyx::testing
