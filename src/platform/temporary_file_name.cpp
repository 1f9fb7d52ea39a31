/*
 * Builds the names of temporary files, reads the process id back out of them, and picks those
 * whose writer is gone. Each job is one template over the character type, with thin overloads for
 * UTF-8 and UTF-16 names. NameOf and ProcessOf must agree on the format, since the sweep in
 * StaleNames finds files only through ProcessOf.
 */
#include "platform/temporary_file_name.h"

namespace lumenpyx::platform {
namespace {

constexpr std::string_view extension = ".tmp";
// Eight hexadecimal digits hold any 32-bit number.
constexpr std::size_t largestDigitCount = 8;

template <typename Char>
void AppendHexadecimal(std::basic_string<Char>& text, std::uint32_t value) {
    constexpr char digits[] = "0123456789abcdef";
    Char reversed[largestDigitCount];
    std::size_t count = 0;
    // The test comes after the body so that 0 still gives one digit. Digits come out lowest first:
    // 26 yields "a" then "1", and the loop below reverses them to "1a".
    do {
        reversed[count++] = static_cast<Char>(digits[value % 16]);
        value /= 16;
    } while (value != 0);
    while (count > 0) {
        text.push_back(reversed[--count]);
    }
}

template <typename Char>
std::basic_string<Char> NameOf(std::basic_string_view<Char> fileName, std::uint32_t processId,
                               std::uint32_t serial) {
    // File name "a.json", process 26 and serial 1 give "a.json.1a-1.tmp".
    std::basic_string<Char> name(fileName);
    name.push_back(static_cast<Char>('.'));
    AppendHexadecimal(name, processId);
    name.push_back(static_cast<Char>('-'));
    AppendHexadecimal(name, serial);
    for (const char unit : extension) {
        name.push_back(static_cast<Char>(unit));
    }
    return name;
}

// The number of one to eight lower-case hexadecimal digits, the whole text; empty otherwise.
template <typename Char>
std::optional<std::uint32_t> HexadecimalNumber(std::basic_string_view<Char> text) {
    // The length limit keeps the sum within 32 bits. Upper-case digits are refused below, as
    // AppendHexadecimal never writes them.
    if (text.empty() || text.size() > largestDigitCount) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const Char unit : text) {
        std::uint32_t digit = 0;
        if (unit >= static_cast<Char>('0') && unit <= static_cast<Char>('9')) {
            digit = static_cast<std::uint32_t>(unit - static_cast<Char>('0'));
        } else if (unit >= static_cast<Char>('a') && unit <= static_cast<Char>('f')) {
            digit = static_cast<std::uint32_t>(unit - static_cast<Char>('a')) + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

template <typename Char>
std::optional<std::uint32_t> ProcessOf(std::basic_string_view<Char> fileName,
                                       std::basic_string_view<Char> candidate) {
    // The length of everything but the numbers and their dash. For "a.json" it is 6 + 1 + 4 = 11,
    // and a candidate must be longer, which keeps the indexes below in range.
    const std::size_t fixedLength = fileName.size() + 1 + extension.size();
    if (candidate.size() <= fixedLength || candidate.substr(0, fileName.size()) != fileName ||
        candidate[fileName.size()] != static_cast<Char>('.')) {
        return std::nullopt;
    }
    std::basic_string_view<Char> numbers = candidate.substr(fileName.size() + 1);
    for (std::size_t index = 0; index < extension.size(); ++index) {
        if (numbers[numbers.size() - extension.size() + index] !=
            static_cast<Char>(extension[index])) {
            return std::nullopt;
        }
    }
    numbers.remove_suffix(extension.size());
    // The first dash splits the numbers. A second one would fall into the serial, where it is no
    // digit, so the name is refused.
    const std::size_t dash = numbers.find(static_cast<Char>('-'));
    if (dash == std::basic_string_view<Char>::npos ||
        !HexadecimalNumber(numbers.substr(dash + 1)).has_value()) {
        return std::nullopt;
    }
    // For "a.json.1a-1.tmp" this reads "1a" and answers 26.
    return HexadecimalNumber(numbers.substr(0, dash));
}

template <typename Char>
std::vector<std::basic_string<Char>> StaleNames(
    std::basic_string_view<Char> fileName, const std::vector<BasicFolderEntry<Char>>& entries,
    const std::function<ProcessLife(std::uint32_t)>& lifeOf) {
    std::vector<std::basic_string<Char>> stale;
    for (const BasicFolderEntry<Char>& entry : entries) {
        const std::optional<std::uint32_t> writer =
            ProcessOf(fileName, std::basic_string_view<Char>(entry.name));
        // Tested before lifeOf is called, so the system is not asked about entries that could not
        // be chosen anyway.
        if (!writer.has_value() || !entry.regularFile) {
            continue;
        }
        const ProcessLife life = lifeOf(*writer);
        // With a running process started at 10000, a file written at 8000 is stale and one written
        // at 8001 is kept. When the start is unknown, a running process's file is kept.
        if (life.ended || (life.startMilliseconds.has_value() &&
                           entry.lastWriteMilliseconds <=
                               *life.startMilliseconds - earlierProcessMarginMilliseconds)) {
            stale.push_back(entry.name);
        }
    }
    return stale;
}

}  // namespace

std::string TemporaryFileName(std::string_view fileName, std::uint32_t processId,
                              std::uint32_t serial) {
    return NameOf(fileName, processId, serial);
}

std::u16string TemporaryFileName(std::u16string_view fileName, std::uint32_t processId,
                                 std::uint32_t serial) {
    return NameOf(fileName, processId, serial);
}

std::optional<std::uint32_t> TemporaryFileProcess(std::string_view fileName,
                                                  std::string_view candidate) {
    return ProcessOf(fileName, candidate);
}

std::optional<std::uint32_t> TemporaryFileProcess(std::u16string_view fileName,
                                                  std::u16string_view candidate) {
    return ProcessOf(fileName, candidate);
}

// The names come back in the order of the entries; nothing is removed here.
std::vector<std::u16string> SelectStaleTemporaryFiles(
    std::u16string_view fileName, const std::vector<FolderEntry>& entries,
    const std::function<ProcessLife(std::uint32_t processId)>& lifeOf) {
    return StaleNames(fileName, entries, lifeOf);
}

std::vector<std::string> SelectStaleTemporaryFiles(
    std::string_view fileName, const std::vector<NativeFolderEntry>& entries,
    const std::function<ProcessLife(std::uint32_t processId)>& lifeOf) {
    return StaleNames(fileName, entries, lifeOf);
}

}  // namespace lumenpyx::platform
