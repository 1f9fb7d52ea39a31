// A host whose executable path does not fit the 260-unit buffer gets it cut, and the cut path's
// last separator lies in an ancestor of the host's folder. Initialize(NULL) must then load no
// reporter from that ancestor and keep no record there; a path of 259 units works as always.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/support/expected_files.h"
#include "report/reporter_on_disk.h"
#include "support/file_bytes.h"
#include "support/host_installation.h"
#include "support/run_child.h"
#include "support/wine.h"

namespace lumenpyx::testing {
namespace {

const std::string configuration = RecordBytes({{"L", 1, 1, {{2, "", 0, 100}}}});

// The folder a reporter and data files are planted in: what a cut path would name.
void Plant(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "operation" / "cas");
    std::filesystem::create_directories(folder / "data");
    std::filesystem::copy_file(BuiltReporter(), folder / "operation" / "cas" / "rquill.dll");
    WriteBytes(folder / "data" / "pyxconfig.json", configuration);
}

// Copies the host and the library into the folder; the host loads the library from the folder
// its own (maybe cut) path names, so the library goes there too.
std::filesystem::path Install(const std::filesystem::path& folder,
                              const std::filesystem::path& libraryFolder) {
    const std::filesystem::path host = BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST);
    const std::filesystem::path library = BuiltFile(LUMENPYX_E2E_LIBRARY);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(host, folder / host.filename());
    std::filesystem::copy_file(library, libraryFolder / LUMENPYX_E2E_LIBRARY_FILE_NAME,
                               std::filesystem::copy_options::skip_existing);
    return folder / host.filename();
}

std::size_t Units(const std::filesystem::path& path) {
    return path.u16string().size();
}

class LongHostPath : public ::testing::Test {
  protected:
    LongHostPath()
        : base(std::filesystem::canonical(work.Path())),
          trace("RQUILL_TRACE", (base / "trace.txt").string()),
          registry("LUMENPYX_REGISTRY", (base / "registry.reg").string()),
          settings("XDG_CONFIG_HOME", (base / "config").string()) {}

    ScopedTemporaryDirectory work;
    std::filesystem::path base;
    ScopedEnvironmentVariable trace;
    ScopedEnvironmentVariable registry;
    ScopedEnvironmentVariable settings;
};

TEST_F(LongHostPath, CutPathLoadsAndKeepsNothingInTheAncestor) {
    // Wine's CreateProcessW refuses a program path over 260 units, though wine itself starts
    // one from the shell (its GetModuleFileNameW then cuts the path at 260).
    if (RunsUnderWine()) {
        GTEST_SKIP() << "Wine cannot start a child from a path this long";
    }
    const std::filesystem::path ancestor = base / "ancestor";
    // One long folder name below the ancestor puts unit 259 inside it: the cut path's last
    // separator is the ancestor's.
    const std::size_t nameLength = 262 - Units(ancestor);
    ASSERT_LE(nameLength, 255u) << "the temporary folder is too deep for this test";
    const std::filesystem::path hostFolder = ancestor / std::string(nameLength, 'h');
    std::filesystem::create_directories(ancestor);
    Plant(ancestor);
    const std::filesystem::path host = Install(hostFolder, ancestor);
    ASSERT_GT(Units(host), 260u);

    const ChildResult run = RunChild(host, {"-", "L"}, base);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "L 0\n");
    EXPECT_FALSE(std::filesystem::exists(ancestor / "data" / "pyxrecord.json"));
    EXPECT_FALSE(std::filesystem::exists(hostFolder / "data"));
    EXPECT_FALSE(std::filesystem::exists(base / "trace.txt")) << "a reporter was loaded";
}

TEST_F(LongHostPath, PathOf259UnitsIsTheHostsFolder) {
    const std::filesystem::path whole = base / "whole";
    const std::filesystem::path hostName = BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST).filename();
    const std::size_t nameLength = 259 - Units(whole) - 2 - Units(hostName);
    ASSERT_LE(nameLength, 255u) << "the temporary folder is too deep for this test";
    const std::filesystem::path hostFolder = whole / std::string(nameLength, 'w');
    std::filesystem::create_directories(hostFolder);
    Plant(hostFolder);
    const std::filesystem::path host = Install(hostFolder, hostFolder);
    ASSERT_EQ(Units(host), 259u);

    const ChildResult run = RunChild(host, {"-", "L"}, base);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "L 2\n");
    EXPECT_TRUE(std::filesystem::exists(hostFolder / "data" / "pyxrecord.json"));
    EXPECT_NE(ReadBytes(base / "trace.txt").value_or(""), "") << "no reporter was loaded";
}

}  // namespace
}  // namespace lumenpyx::testing
