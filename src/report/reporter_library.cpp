#include "report/reporter_library.h"

#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

constexpr std::u16string_view reporterFileName = u"rquill.dll";
constexpr std::u16string_view reporterUnderInstallation = u"operation\\cas\\rquill.dll";
constexpr std::u16string_view antivirusKey = u"SOFTWARE\\fernwick\\Antivirus";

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
    buffer.clear();
    std::u16string executablePath;
    const std::uint32_t length = platform::CurrentPlatform().ExecutablePath(executablePath);
    if (length == 0 || length >= platform::maxPathUnits) {
        return false;
    }
    AppendBounded(buffer, executablePath);
    return true;
}

}  // namespace

void AppendBounded(std::u16string& buffer, std::u16string_view text) {
    const std::size_t room =
        buffer.size() < reporterPathCapacity - 1 ? reporterPathCapacity - 1 - buffer.size() : 0;
    buffer.append(text.substr(0, room));
}

bool CutToDirectory(std::u16string& buffer) {
    const std::size_t last = buffer.find_last_of(u"\\/");
    if (last == std::u16string::npos) {
        return false;
    }
    buffer.resize(last);
    if (!EndsInSeparator(buffer)) {
        AppendBounded(buffer, u"\\");
    }
    return true;
}

bool ReadProgramPath(std::u16string& buffer) {
    platform::Platform& system = platform::CurrentPlatform();
    platform::ScopedRegistryKey key;
    if (!key.Hold(system.OpenRegistryKey(platform::RegistryRoot::localMachine,
                                         std::u16string(antivirusKey),
                                         platform::registry_access::read))) {
        return false;
    }
    platform::RegistryValue value;
    if (system.QueryRegistryValue(key.Get(), u"ProgramPath", programPathCapacityBytes, value) !=
            platform::RegistryQueryStatus::ok ||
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
    if (platform::ModuleHandle loaded = system.FindLoadedModule(std::u16string(reporterFileName));
        loaded != nullptr) {
        return loaded;
    }

    std::u16string buffer;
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
    return system.LoadModule(std::u16string(reporterUnderInstallation));
}

}  // namespace lumenpyx
