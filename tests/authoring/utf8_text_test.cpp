#include "utf8_text.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

TEST(PathTextTest, WritesThePathWithTheSystemsSeparator) {
    // The component joins its paths with backslashes; the POSIX build opens them with '/', so
    // a path printed there must read as the one the system uses, and Windows keeps its own.
    const std::string expected = std::filesystem::path::preferred_separator == '/'
                                     ? "/srv/m/data/pyxrecord.json"
                                     : "/srv/m\\data\\pyxrecord.json";
    EXPECT_EQ(PathText(u"/srv/m\\data\\pyxrecord.json"), expected);
    EXPECT_EQ(PathText(u"caf\u00e9"), "caf\xC3\xA9");
    EXPECT_EQ(PathText(u""), "");
}

}  // namespace
}  // namespace lumenpyx::authoring
