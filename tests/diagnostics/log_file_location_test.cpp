/*
 * Runs LogFilePath over a table of executable paths: everything after the last separator, "\" or
 * "/", is dropped and log\lumenpyx.log is joined on with backslashes, so /host becomes
 * /log\lumenpyx.log.
 */
#include "diagnostics/log_file_location.h"

#include <gtest/gtest.h>

#include <string>

namespace lumenpyx {
namespace {

TEST(LogFileLocation, CutsTheFileNameAndAddsTheLogFile) {
    struct Case {
        std::u16string executablePath;
        std::u16string logFile;
    };
    const Case cases[] = {
        {u"C:\\Program Files\\Host\\host.exe", u"C:\\Program Files\\Host\\log\\lumenpyx.log"},
        {u"C:\\host.exe", u"C:\\log\\lumenpyx.log"},
        {u"\\host.exe", u"\\log\\lumenpyx.log"},
        {u"\\\\server\\share\\host.exe", u"\\\\server\\share\\log\\lumenpyx.log"},
        {u"/opt/host/bin/host", u"/opt/host/bin\\log\\lumenpyx.log"},
        {u"/host", u"/log\\lumenpyx.log"},
        {u"C:\\mixed/dir\\host.exe", u"C:\\mixed/dir\\log\\lumenpyx.log"},
        // No separator at all: nothing is left of the directory.
        {u"host.exe", u"log\\lumenpyx.log"},
    };
    for (const Case& test : cases) {
        // The table's paths are plain ASCII, so copying them unit by unit into a narrow string
        // loses nothing in the failure message.
        SCOPED_TRACE(std::string(test.executablePath.begin(), test.executablePath.end()));
        EXPECT_EQ(LogFilePath(test.executablePath), test.logFile);
    }
}

}  // namespace
}  // namespace lumenpyx
