// A reader of small UTF-8 settings files of sections and key/value lines.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace lumenpyx {

class IniFile {
  public:
    // Files larger than this are rejected unread.
    static constexpr std::size_t largestFileSize = 2097152;
    static constexpr std::size_t smallestFileSize = 3;

    IniFile() = default;

    // Replaces the contents of sections with the file's. True when the whole file was
    // accepted; after false the reader must not be used.
    bool Load(const std::u16string& path);
    // The value of the key in section "data" (key matched without regard to A-Z case), else
    // defaultText.
    std::u16string GetDataValue(const std::u16string& key, const std::u16string& defaultText) const;

    // The steps of Load, open so that the text rules can be checked without a file.

    // The file's bytes, at most largestFileSize of them; false when it cannot be read whole.
    static bool ReadWholeFile(const std::u16string& path, std::string& bytes);
    // Reads the lines from the first "[" on; false at the first line that cannot be classified.
    bool Parse(const std::u16string& text);
    // One line, line feed included: a header, a key line, or empty. False rejects the file.
    bool ProcessLine(std::u16string line);
    // Splits a trimmed, non-empty line; a header fills section, a key line key and value.
    static bool ParseLine(const std::u16string& line, std::u16string& section, std::u16string& key,
                          std::u16string& value);
    // Lower-cases section (in place) and key, then stores the value; the last one wins.
    void AddValue(std::u16string& section, std::u16string key, std::u16string value);

    // The last section header seen while parsing, as written.
    std::u16string currentSection;
    // Section name -> key -> value; names and keys lower-cased, values as written.
    std::map<std::u16string, std::map<std::u16string, std::u16string>> sections;
};

}  // namespace lumenpyx
