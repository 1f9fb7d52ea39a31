// The one rule for a whole executable path: the buffer of 260 units holds the path and its
// terminating zero, so an answer of 260 units is a path that may have been cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/platform.h"
#include "support/memory_platform.h"

namespace lumenpyx::platform {
namespace {

TEST(ExecutablePathTest, AnAnswerOfTheBufferSizeIsACutPath) {
    struct Case {
        std::uint32_t length;
        ExecutablePathState state;
    };
    for (const Case& test : {
             Case{0, ExecutablePathState::unreadable},
             Case{1, ExecutablePathState::whole},
             Case{maxPathUnits - 1, ExecutablePathState::whole},
             Case{maxPathUnits, ExecutablePathState::cut},
             Case{maxPathUnits + 1, ExecutablePathState::cut},
             Case{0xFFFFFFFF, ExecutablePathState::cut},
         }) {
        EXPECT_EQ(ExecutablePathStateOf(test.length), test.state) << test.length;
    }
}

// A path as long as given: "C:\" and then letters.
std::u16string PathOfLength(std::size_t length) {
    std::u16string path = u"C:\\";
    path.resize(length, u'a');
    return path;
}

TEST(ExecutablePathTest, ABufferCutsAPathThatLeavesNoRoomForItsZero) {
    struct Case {
        std::size_t wholeLength;
        std::uint32_t answer;
        std::size_t pathLength;
        ExecutablePathState state;
    };
    for (const Case& test : {
             Case{0, 0, 0, ExecutablePathState::unreadable},
             Case{4, 4, 4, ExecutablePathState::whole},
             Case{259, 259, 259, ExecutablePathState::whole},
             Case{260, 260, 259, ExecutablePathState::cut},
             Case{261, 260, 259, ExecutablePathState::cut},
             Case{1000, 260, 259, ExecutablePathState::cut},
         }) {
        SCOPED_TRACE(test.wholeLength);
        const std::u16string whole = test.wholeLength == 0 ? u"" : PathOfLength(test.wholeLength);
        std::u16string path = u"left over";
        EXPECT_EQ(CutToPathBuffer(whole, path), test.answer);
        EXPECT_EQ(path, whole.substr(0, test.pathLength));

        // The same through a platform, as every reader of the path takes it.
        testing::MemoryPlatform memory;
        memory.SetExecutablePath(whole);
        ScopedPlatform installed(memory);
        std::u16string read = u"left over";
        EXPECT_EQ(WholeExecutablePath(read), test.state);
        EXPECT_EQ(read, whole.substr(0, test.pathLength));
    }
}

}  // namespace
}  // namespace lumenpyx::platform
