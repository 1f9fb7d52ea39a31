// The host example in docs/integration.md is quoted from the example host the other tests
// build and run, so a change to either shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/registry_fixture.h"

namespace lumenpyx::testing {
namespace {

std::string SourceFile(const std::string& relativePath) {
    std::ifstream stream(TestSourceFile(relativePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(IntegrationGuide, QuotesTheExampleHostVerbatim) {
    const std::string guide = SourceFile("../docs/integration.md");
    const std::string opening = "```cpp\n";
    const std::size_t start = guide.find(opening);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = guide.find("```", start + opening.size());
    ASSERT_NE(end, std::string::npos);
    const std::string quoted = guide.substr(start + opening.size(), end - start - opening.size());
    ASSERT_GT(quoted.size(), 200u);
    EXPECT_NE(SourceFile("end_to_end/host/example_host.cpp").find(quoted), std::string::npos)
        << "docs/integration.md no longer quotes tests/end_to_end/host/example_host.cpp";
}

}  // namespace
}  // namespace lumenpyx::testing
