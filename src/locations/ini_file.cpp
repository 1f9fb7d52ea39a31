/*
 * Turns a small settings file into a map of sections, all in memory. Load reads and decodes the
 * bytes, Parse cuts the text into lines, ProcessLine sorts each into header, key line or blank,
 * and AddValue stores the pairs under currentSection, which carries the header from one line to
 * the next. One bad line stops the parse, and the pairs stored before it stay in sections.
 * GetDataValue then looks only in the section "data".
 */
#include "locations/ini_file.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "locations/wide_space.h"
#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

void TrimSpacesAtStart(std::u16string& text) {
    // Text of spaces alone gives npos, which min turns into the size, so all of it is erased.
    text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
}

void TrimSpacesAtEnd(std::u16string& text) {
    const std::size_t last = text.find_last_not_of(u' ');
    text.erase(last == std::u16string::npos ? 0 : last + 1);
}

void TrimWideSpace(std::u16string& text) {
    const auto isText = [](char16_t character) { return !IsWideSpace(character); };
    // base() points just past the last text character. With no text at all this erases everything,
    // and the next line has nothing left to do.
    text.erase(std::find_if(text.rbegin(), text.rend(), isText).base(), text.end());
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), isText));
}

}  // namespace

bool IniFile::Load(const std::u16string& path) {
    sections.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return false;
    }
    if (bytes.size() < smallestFileSize) {
        return false;
    }
    std::u16string text;
    // Only the bytes before the first zero byte count; without one, min keeps the whole file.
    const std::string_view beforeZero(bytes.data(), std::min(bytes.find('\0'), bytes.size()));
    if (!beforeZero.empty()) {
        text = platform::CurrentPlatform()
                   .MultiByteToUtf16(platform::CodePage::utf8, beforeZero)
                   .value_or(std::u16string());
    }
    if (text.empty()) {
        return false;
    }
    // CR LF becomes two line feeds, and the blank line between them is accepted by ProcessLine. A
    // lone CR ends a line too.
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    return Parse(text);
}

std::u16string IniFile::GetDataValue(const std::u16string& key,
                                     const std::u16string& defaultText) const {
    std::u16string lowerKey = key;
    lowerKey = platform::FoldAsciiCase(lowerKey);
    // The lower-case literal matches any spelling of the header, since AddValue folds section
    // names before storing them.
    const auto section = sections.find(u"data");
    if (section == sections.end()) {
        return defaultText;
    }
    const auto value = section->second.find(lowerKey);
    return value == section->second.end() ? defaultText : value->second;
}

bool IniFile::ReadWholeFile(const std::u16string& path, std::string& bytes) {
    return platform::CurrentPlatform().ReadWholeFile(path, largestFileSize, bytes) ==
           platform::ReadFileStatus::ok;
}

bool IniFile::Parse(const std::u16string& text) {
    // Whatever precedes the first "[" is skipped, such as a byte order mark.
    std::size_t position = text.find(u'[');
    if (position == std::u16string::npos) {
        return false;
    }
    for (;;) {
        const std::size_t lineFeed = text.find(u'\n', position);
        const bool lastLine = lineFeed == std::u16string::npos;
        // After a final line feed, position equals the text's size; the last round then handles an
        // empty line and succeeds.
        const std::size_t end = lastLine ? text.size() : lineFeed + 1;
        if (!ProcessLine(text.substr(position, end - position))) {
            return false;
        }
        if (lastLine) {
            return true;
        }
        position = end;
    }
}

bool IniFile::ProcessLine(std::u16string line) {
    // The spaces trimmed after the white space are white space themselves, so one trim of
    // white space at both ends leaves the same line.
    TrimWideSpace(line);
    if (line.empty()) {
        return true;
    }
    std::u16string section;
    std::u16string key;
    std::u16string value;
    if (!ParseLine(line, section, key, value)) {
        return false;
    }
    if (!section.empty()) {
        currentSection = section;
    } else if (!key.empty()) {
        AddValue(currentSection, key, value);
    }
    return true;
}

bool IniFile::ParseLine(const std::u16string& line, std::u16string& section, std::u16string& key,
                        std::u16string& value) {
    section.clear();
    key.clear();
    value.clear();
    // Both ends matching means at least two characters, so size() - 2 cannot wrap. The test comes
    // before the search for "=", so "[x]=[y]" is a header named "x]=[y".
    if (!line.empty() && line.front() == u'[' && line.back() == u']') {
        section = line.substr(1, line.size() - 2);
        TrimSpacesAtStart(section);
        TrimSpacesAtEnd(section);
        return !section.empty();
    }
    // The first "=" splits the line: "a = b=c" gives key "a" and value "b=c". A value may be
    // empty, a key may not. A line without "=" fails, since no comment syntax is recognised.
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) {
        return false;
    }
    key = line.substr(0, equals);
    TrimSpacesAtEnd(key);
    value = line.substr(equals + 1);
    TrimSpacesAtStart(value);
    return !key.empty();
}

void IniFile::AddValue(std::u16string& section, std::u16string key, std::u16string value) {
    // Folds the caller's string, so currentSection itself is lower-case after its first key line.
    // Repeated headers therefore share one map entry.
    section = platform::FoldAsciiCase(section);
    key = platform::FoldAsciiCase(key);
    sections[section][key] = std::move(value);
}

}  // namespace lumenpyx
