// The tools' words for failures, and standard input read within a bound.
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/terminal.h"
#include "support/scoped_temporary_directory.h"
#include "support/waiting_pipe.h"

namespace lumenpyx::platform {
namespace {

// Checks the failure words against real files in a scoped temporary directory, and the bounded
// read of standard input against a file reopened as stdin. ReadingProblem answers nullopt for a
// readable file, notARegularFile for a pipe and some other, non-empty text for a missing file. The
// last error is state kept between calls, so its test clears it, provokes a failing read and only
// then asks for the text.
TEST(SystemErrorTest, ReadingProblemTellsAMissingFileAPipeAndAReadableFileApart) {
    testing::ScopedTemporaryDirectory directory;
    const auto file = directory.Path() / "file.json";
    std::ofstream(file) << "[]";
    EXPECT_EQ(ReadingProblem(file.u16string()), std::nullopt);

    const std::optional<std::string> missing =
        ReadingProblem((directory.Path() / "missing.json").u16string());
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(*missing, notARegularFile);
    EXPECT_FALSE(missing->empty());

    const testing::WaitingPipe pipe(testing::WaitingPipePath(directory.Path(), "pipe.json"));
    EXPECT_EQ(ReadingProblem(pipe.Path().u16string()), std::string(notARegularFile));
}

TEST(SystemErrorTest, NoLastErrorAfterItWasCleared) {
    ClearLastError();
    EXPECT_EQ(LastErrorText(), std::nullopt);
    testing::ScopedTemporaryDirectory directory;
    // A read of a missing file records the system's error.
    std::string bytes;
    SystemPlatform().ReadWholeFile((directory.Path() / "missing.json").u16string(), 100, bytes);
    const std::optional<std::string> text = LastErrorText();
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    EXPECT_FALSE(LastErrorIsAccessDenied());  // missing, not refused
}

TEST(StandardInputTest, ReadsToTheEndWithinTheBoundAndStopsPastIt) {
    testing::ScopedTemporaryDirectory directory;
    const auto file = directory.Path() / "input.bin";
    // The explicit length counts 0123, 0x1A, CR, LF, 8 and 9. A text-mode read on Windows would
    // end at the 0x1A and fold CR LF into one byte.
    const std::string written("0123\x1A\r\n89", 9);
    std::ofstream(file, std::ios::binary) << written;
    struct Case {
        std::uint64_t limit;
        bool fits;
    };
    // The bound is inclusive: nine bytes fit a limit of 9 but not of 8, and a limit of 0 refuses
    // them too.
    for (const Case& testCase : {Case{9, true}, Case{100, true}, Case{8, false}, Case{0, false}}) {
        // Reopening puts stdin back at the first byte; otherwise each case would start where the
        // one before it stopped.
        ASSERT_NE(std::freopen(file.string().c_str(), "rb", stdin), nullptr);
        // The filler shows that a fitting read replaces the string instead of appending to it.
        std::string bytes = "before";
        EXPECT_EQ(StandardInputBytes(testCase.limit, bytes), testCase.fits) << testCase.limit;
        if (testCase.fits) {
            EXPECT_EQ(bytes, written) << testCase.limit;
        }
    }
}

}  // namespace
}  // namespace lumenpyx::platform
