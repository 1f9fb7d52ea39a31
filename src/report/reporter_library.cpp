#include "report/reporter_library.h"

#include "platform/executable_path.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

// Strings made once: the search passes them on every report while no reporter is installed.
const std::u16string reporterFileName = u"rquill.dll";
const std::u16string reporterUnderInstallation = u"operation\\cas\\rquill.dll";
const std::u16string antivirusKey = u"SOFTWARE\\fernwick\\Antivirus";
const std::u16string programPathName = u"ProgramPath";

// 258 UTF-16 units with the terminating zero.
constexpr std::uint32_t programPathCapacityBytes = 516;
// Two characters and the terminating zero.
constexpr std::uint32_t programPathShortestBytes = 6;

bool EndsInSeparator(const std::u16string& text) {
    return !text.empty() && (text.back() == u'\\' || text.back() == u'/');
}

// Reads the host executable's path into the cleared buffer; false when it cannot be read, or
// was cut by the buffer: the folder it would name is an ancestor of the host's, where nobody
// installed a reporter.
bool ReadExecutablePath(std::u16string& buffer) {
    if (platform::WholeExecutablePath(buffer) != platform::ExecutablePathState::whole) {
        buffer.clear();
        return false;
    }
    // As if appended to the cleared buffer.
    if (buffer.size() > reporterPathCapacity - 1) {
        buffer.resize(reporterPathCapacity - 1);
    }
    return true;
}

}  // namespace

void AppendBounded(std::u16string& buffer, std::u16string_view text) {
    const std::size_t room =
        buffer.size() < reporterPathCapacity - 1 ? reporterPathCapacity - 1 - buffer.size() : 0;
    buffer.append(text.substr(0, room));
}

bool CutToDirectory(std::u16string& buffer) {
    std::size_t last = buffer.size();
    while (last > 0 && buffer[last - 1] != u'\\' && buffer[last - 1] != u'/') {
        --last;
    }
    if (last == 0) {
        return false;
    }
    buffer.resize(last - 1);
    if (!EndsInSeparator(buffer)) {
        AppendBounded(buffer, u"\\");
    }
    return true;
}

bool ReadProgramPath(std::u16string& buffer) {
    platform::RegistryValue value;
    // The key is closed in every case, before the value is looked at.
    if (platform::CurrentPlatform().ReadRegistryValue(platform::RegistryRoot::localMachine,
                                                      antivirusKey, platform::registry_access::read,
                                                      programPathName, programPathCapacityBytes,
                                                      value) != platform::RegistryQueryStatus::ok ||
        value.type != platform::registry_type::string ||
        value.data.size() < programPathShortestBytes) {
        return false;
    }
    buffer.clear();
    AppendBounded(buffer, platform::DecodeUtf16LittleEndianString(value.data));
    if (!EndsInSeparator(buffer)) {
        AppendBounded(buffer, u"\\");
    }
    return true;
}

platform::ModuleHandle LocateReporterLibrary() {
    platform::Platform& system = platform::CurrentPlatform();
    if (platform::ModuleHandle loaded = system.FindLoadedModule(reporterFileName);
        loaded != nullptr) {
        return loaded;
    }

    // One block for every path of the search: a folder of the executable's path or of the
    // "ProgramPath" value (each shorter than maxPathUnits) and the longest file part. The work
    // buffer's whole capacity would be past the allocator's fast sizes.
    std::u16string buffer;
    buffer.reserve(platform::maxPathUnits + reporterUnderInstallation.size());
    if (ReadExecutablePath(buffer) && CutToDirectory(buffer)) {
        AppendBounded(buffer, reporterUnderInstallation);
        if (platform::ModuleHandle module = system.LoadModule(buffer); module != nullptr) {
            return module;
        }
    }

    // Without the executable's path the bare file name goes to the system's library search,
    // which knows the application's real folder.
    if (ReadExecutablePath(buffer)) {
        CutToDirectory(buffer);
    }
    AppendBounded(buffer, reporterFileName);
    if (platform::ModuleHandle module = system.LoadModule(buffer); module != nullptr) {
        return module;
    }

    buffer.clear();
    if (ReadProgramPath(buffer)) {
        AppendBounded(buffer, reporterUnderInstallation);
        if (platform::ModuleHandle module = system.LoadModule(buffer); module != nullptr) {
            return module;
        }
    }

    // A relative path: the platform searches the application and system directories only,
    // never the current directory.
    return system.LoadModule(reporterUnderInstallation);
}

}  // namespace lumenpyx
