/*
 * Turns registry export text into a tree of keys and values, and adds sections to such text.
 * Parsing decodes the bytes, joins continued lines, then applies each logical line to the tree,
 * with value lines going to the key the last section line selected. Names are folded before they
 * enter the tree, so lookups must pass folded paths too. The nodes lie in one vector and refer to
 * each other by index; index 0 is both the node above the roots and the end of iteration. Adding a
 * section edits the decoded text, not the tree, so comments and layout survive.
 */
#include "platform/registry_file_format.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "platform/text_conversion.h"

namespace lumenpyx::platform {
namespace {

// Both headers are compared exactly, case included, with the trimmed line.
constexpr std::u16string_view header5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view header4 = u"REGEDIT4";
constexpr std::uint32_t stringType = 1;
constexpr std::uint32_t binaryType = 3;
constexpr std::uint32_t dwordType = 4;

struct RootName {
    std::u16string_view shortName;
    std::u16string_view longName;
};

// The names must be in lower case, since IsFoldedName folds only the text it compares with them.
constexpr std::array<RootName, 5> rootNames = {{
    {u"hkcu", u"hkey_current_user"},
    {u"hklm", u"hkey_local_machine"},
    {u"hkcr", u"hkey_classes_root"},
    {u"hku", u"hkey_users"},
    {u"hkcc", u"hkey_current_config"},
}};

// Whether the text, case folded, is the folded name.
bool IsFoldedName(std::u16string_view text, std::u16string_view foldedName) {
    return text.size() == foldedName.size() &&
           std::equal(text.begin(), text.end(), foldedName.begin(),
                      [](char16_t unit, char16_t folded) { return FoldAsciiCase(unit) == folded; });
}

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// A carriage return is dropped only at the end, which is where splitting a CRLF text at the line
// feed leaves it.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == u'\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The prefix must already be in lower case; only the text is folded.
bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && FoldAsciiCase(text.substr(0, prefix.size())) == prefix;
}

// A hex number of 1 to maxDigits digits filling the whole text.
std::optional<std::uint32_t> ParseHexNumber(std::u16string_view text, std::size_t maxDigits) {
    // The digit limit also guards the sum below: eight hexadecimal digits fill 32 bits exactly,
    // and both callers pass 8 or less.
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char16_t unit : text) {
        const int digit = HexDigitValue(unit);
        if (digit < 0) {
            return std::nullopt;
        }
        number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    return number;
}

// "aa,bb,..." with blanks allowed around each byte; an empty list is no bytes.
std::optional<std::string> ParseHexBytes(std::u16string_view text) {
    std::string bytes;
    if (Trim(text).empty()) {
        return bytes;
    }
    for (;;) {
        const std::size_t comma = text.find(u',');
        // Without a comma the item is the whole rest. "0a, ff" gives the bytes 10 and 255, while
        // "0a,,ff" or a final comma leaves an empty item, which is no number and fails the whole
        // list.
        const std::optional<std::uint32_t> byte = ParseHexNumber(Trim(text.substr(0, comma)), 2);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
        if (comma == std::u16string_view::npos) {
            return bytes;
        }
        text.remove_prefix(comma + 1);
    }
}

// A quoted string at the start of the text, with the \\ and \" escapes; moves the text past
// the closing quote.
std::optional<std::u16string> ParseQuoted(std::u16string_view& text) {
    if (text.empty() || text.front() != u'"') {
        return std::nullopt;
    }
    std::u16string content;
    for (std::size_t position = 1; position < text.size(); ++position) {
        const char16_t unit = text[position];
        // The view moves only on success, so a caller then sees just what follows the closing
        // quote.
        if (unit == u'"') {
            text.remove_prefix(position + 1);
            return content;
        }
        if (unit == u'\\' && position + 1 < text.size() &&
            (text[position + 1] == u'\\' || text[position + 1] == u'"')) {
            content.push_back(text[++position]);
        } else {
            content.push_back(unit);
        }
    }
    return std::nullopt;
}

// Stores each unit low byte first and ends with a two-byte NUL, so "A" becomes 41 00 00 00 and an
// empty string still takes two bytes.
std::string StringData(std::u16string_view text) {
    std::string data;
    data.reserve((text.size() + 1) * 2);
    for (const char16_t unit : text) {
        data.push_back(static_cast<char>(unit & 0xFF));
        data.push_back(static_cast<char>(unit >> 8));
    }
    data.append(2, '\0');
    return data;
}

// The value of the data part of a value line; empty when malformed.
std::optional<RegistryFileValue> ParseData(std::u16string_view data) {
    if (!data.empty() && data.front() == u'"') {
        std::optional<std::u16string> text = ParseQuoted(data);
        // Only blanks may follow the closing quote; anything else makes the whole value malformed.
        if (!text || !Trim(data).empty()) {
            return std::nullopt;
        }
        return RegistryFileValue{stringType, StringData(*text)};
    }
    if (StartsWithFolded(data, u"dword:")) {
        const std::optional<std::uint32_t> number = ParseHexNumber(Trim(data.substr(6)), 8);
        if (!number) {
            return std::nullopt;
        }
        std::string bytes;
        // The number is stored low byte first: dword:00000102 becomes 02 01 00 00. Fewer than
        // eight digits are accepted and still give four bytes.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((*number >> shift) & 0xFF));
        }
        return RegistryFileValue{dwordType, bytes};
    }
    std::uint32_t type = binaryType;
    if (StartsWithFolded(data, u"hex:")) {
        data.remove_prefix(4);
    } else if (StartsWithFolded(data, u"hex(")) {
        // In "hex(7):41,00" the mark is found at 5, so the type is the one character from 4, and
        // dropping 7 characters leaves "41,00". The mark cannot lie before 4, because the matched
        // prefix fills those places, so the subtraction below does not wrap.
        const std::size_t close = data.find(u"):");
        if (close == std::u16string_view::npos) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> number = ParseHexNumber(data.substr(4, close - 4), 8);
        if (!number) {
            return std::nullopt;
        }
        type = *number;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<std::string> bytes = ParseHexBytes(data);
    if (!bytes) {
        return std::nullopt;
    }
    return RegistryFileValue{type, std::move(*bytes)};
}

// Hex lists may run over several lines, each but the last ending in "\".
bool MayContinue(std::u16string_view line) {
    // The test for "=hex" keeps a string value that ends in a backslash from absorbing the next
    // line. Comments and section lines never continue either.
    return !line.empty() && line.back() == u'\\' && line.front() != u';' && line.front() != u'[' &&
           FoldAsciiCase(line).find(u"=hex") != std::u16string::npos;
}

// Splits at line feeds and joins continued hex lists, so that the parser sees each value on one
// line. Blank lines are kept as empty entries.
std::vector<std::u16string> LogicalLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::u16string pending;
    bool continuing = false;
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        const std::u16string_view physical = Trim(text.substr(0, end));
        // The last line may lack a line feed; taking all the remaining text then ends the loop.
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (continuing) {
            // The indentation of a continuation line is already trimmed, so "hex:01,\" followed by
            // "  02" joins to "hex:01,02".
            pending += physical;
        } else {
            pending.assign(physical);
        }
        // Only a physical line that itself ends in "\" continues: the joined text may still
        // end in one (a run of backslashes), and the next line must not be swallowed then.
        continuing = !physical.empty() && physical.back() == u'\\' && MayContinue(pending);
        if (continuing) {
            pending.pop_back();
        } else {
            lines.push_back(pending);
        }
    }
    // The text ended while a continuation was still expected; what was gathered is handed on as a
    // line.
    if (continuing) {
        lines.push_back(pending);
    }
    return lines;
}

// Applies one section line; answers the key that value lines now belong to, or null.
RegistryFileKey* ApplySection(RegistryFile& file, std::u16string_view line) {
    // The caller has already seen the opening bracket. A null answer here makes the value lines
    // below a bad section go unapplied, instead of landing in the previous key.
    if (line.size() < 2 || line.back() != u']') {
        return nullptr;
    }
    std::u16string_view inner = line.substr(1, line.size() - 2);
    const bool deletion = !inner.empty() && inner.front() == u'-';
    if (deletion) {
        inner.remove_prefix(1);
    }
    const std::u16string path = FoldRegistryKeyPath(inner);
    if (path.empty()) {
        return nullptr;
    }
    if (deletion) {
        file.keys.Remove(path);
        // A deleted key takes no values, so lines up to the next section are ignored.
        return nullptr;
    }
    // The next Add may move the nodes and leave this pointer dangling. The parser replaces its
    // pointer at each section line, so it never uses an old one.
    return &file.keys.Add(path);
}

// The next name of a path and the rest after its separator; the rest is empty after the last.
std::u16string_view NextName(std::u16string_view& rest, bool& more) {
    // For "a\b" the first call answers "a" with more set and leaves "b"; the second answers "b"
    // with more cleared. An empty path still yields one empty name.
    const std::size_t separator = rest.find(u'\\');
    const std::u16string_view name = rest.substr(0, separator);
    more = separator != std::u16string_view::npos;
    rest.remove_prefix(more ? separator + 1 : rest.size());
    return name;
}

// Applies one value line to the key. The line must not be empty, since its first character is read
// at once. Later lines win: a repeated name replaces the earlier data, and a malformed line leaves
// it untouched.
void ApplyValue(RegistryFileKey& key, std::u16string_view line) {
    std::u16string name;
    if (line.front() == u'@') {
        // The name stays empty, which is the map key of the default value.
        line.remove_prefix(1);
    } else {
        std::optional<std::u16string> quoted = ParseQuoted(line);
        if (!quoted) {
            return;
        }
        name = std::move(*quoted);
    }
    line = Trim(line);
    if (line.empty() || line.front() != u'=') {
        return;
    }
    line = Trim(line.substr(1));
    // Deletion is recognised before the data is parsed, because a lone "-" is no data form.
    // Erasing a name that is not there does nothing.
    if (line == u"-") {
        key.values.erase(FoldRegistryValueName(name));
        return;
    }
    if (std::optional<RegistryFileValue> value = ParseData(line)) {
        key.values[FoldRegistryValueName(name)] = std::move(*value);
    }
}

}  // namespace

RegistryFileText DecodeRegistryFileText(std::string_view bytes) {
    RegistryFileText decoded;
    // The casts matter where char is signed: a byte of 0xFF would then read as -1 and never match.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        decoded.encoding = RegistryFileEncoding::utf16LittleEndian;
        decoded.text = DecodeUtf16LittleEndian(bytes.substr(2));
        return decoded;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // The mark is taken off the text and kept only as the encoding, from which
        // EncodeRegistryFileText puts it back.
        decoded.encoding = RegistryFileEncoding::utf8WithByteOrderMark;
        bytes.remove_prefix(3);
    }
    decoded.text = DecodeUtf8(bytes);
    return decoded;
}

std::string EncodeRegistryFileText(std::u16string_view text, RegistryFileEncoding encoding) {
    switch (encoding) {
        case RegistryFileEncoding::utf16LittleEndian: {
            std::string bytes = "\xFF\xFE";
            for (const char16_t unit : text) {
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            }
            return bytes;
        }
        case RegistryFileEncoding::utf8WithByteOrderMark:
            return "\xEF\xBB\xBF" + EncodeUtf8(text);
        case RegistryFileEncoding::utf8:
            break;
    }
    return EncodeUtf8(text);
}

// Node 0 exists from the start, so walks can begin there without a check.
RegistryFileKeys::RegistryFileKeys() : nodes(1) {}

// Walks down from node 0, creating each missing name on the way. The path must be folded and not
// empty; ApplySection sees to both.
RegistryFileKey& RegistryFileKeys::Add(std::u16string_view path) {
    std::size_t node = 0;
    bool more = true;
    while (more) {
        const std::u16string_view name = NextName(path, more);
        const auto child = nodes[node].children.find(name);
        if (child != nodes[node].children.end()) {
            node = child->second;
            continue;
        }
        // The new index is taken and linked before the push, which may move the vector. Indexes
        // outlast that move, but references to nodes do not, so each step looks its node up again.
        const std::size_t added = nodes.size();
        nodes[node].children.emplace(std::u16string(name), added);
        nodes.push_back(Node{std::u16string(name), node, {}, {}});
        node = added;
    }
    return nodes[node].key;
}

// Cuts only the parent's link, which puts the whole subtree out of reach of lookups and iteration.
// Adding the same path later builds a fresh node without the old values. An unknown path is
// ignored.
void RegistryFileKeys::Remove(std::u16string_view path) {
    if (const std::optional<std::size_t> node = NodeOf(path)) {
        nodes[nodes[*node].parent].children.erase(nodes[*node].name);
    }
}

std::optional<std::size_t> RegistryFileKeys::NodeOf(std::u16string_view path) const {
    std::size_t node = 0;
    bool more = true;
    while (more) {
        const auto child = nodes[node].children.find(NextName(path, more));
        if (child == nodes[node].children.end()) {
            return std::nullopt;
        }
        node = child->second;
    }
    return node;
}

const RegistryFileKey* RegistryFileKeys::Find(std::u16string_view path) const {
    const std::optional<std::size_t> node = NodeOf(path);
    return node ? &nodes[*node].key : nullptr;
}

RegistryFileKeys::const_iterator RegistryFileKeys::find(std::u16string_view path) const {
    // A missing path gives index 0, which compares equal to end().
    return {this, NodeOf(path).value_or(0)};
}

const RegistryFileKey& RegistryFileKeys::at(std::u16string_view path) const {
    const RegistryFileKey* key = Find(path);
    if (key == nullptr) {
        throw std::out_of_range("no registry key of that path");
    }
    return *key;
}

RegistryFileKeys::const_iterator RegistryFileKeys::begin() const {
    return {this, nodes[0].children.empty() ? 0 : nodes[0].children.begin()->second};
}

// Steps in depth-first order, siblings by name. With the keys a, a\b and c, the first child of a
// is b; b has no child or sibling, so the walk climbs to a and answers its sibling c. From c it
// climbs to node 0, the end.
std::size_t RegistryFileKeys::Next(std::size_t node) const {
    if (!nodes[node].children.empty()) {
        return nodes[node].children.begin()->second;
    }
    while (node != 0) {
        const Node& parent = nodes[nodes[node].parent];
        // The children are sorted by name, so the first one above this node's own name is its next
        // sibling.
        const auto sibling = parent.children.upper_bound(nodes[node].name);
        if (sibling != parent.children.end()) {
            return sibling->second;
        }
        node = nodes[node].parent;
    }
    return 0;
}

std::u16string RegistryFileKeys::PathOf(std::size_t node) const {
    std::vector<std::size_t> chain;
    // The links lead upwards, so the names are gathered from the key to its root and then written
    // in reverse.
    for (; node != 0; node = nodes[node].parent) {
        chain.push_back(node);
    }
    std::u16string path;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        if (!path.empty() || link != chain.rbegin()) {
            path += u'\\';
        }
        path += nodes[*link].name;
    }
    return path;
}

// The path is built anew at each dereference, while the key is a reference into the tree.
RegistryFileKeys::const_iterator::value_type RegistryFileKeys::const_iterator::operator*() const {
    return {keys->PathOf(node), keys->nodes[node].key};
}

RegistryFileKeys::const_iterator& RegistryFileKeys::const_iterator::operator++() {
    node = keys->Next(node);
    return *this;
}

RegistryFile ParseRegistryFile(std::string_view bytes) {
    RegistryFile file;
    const std::vector<std::u16string> lines = LogicalLines(DecodeRegistryFileText(bytes).text);
    RegistryFileKey* currentKey = nullptr;
    for (const std::u16string& line : lines) {
        if (line.empty() || line.front() == u';') {
            continue;
        }
        if (!file.hasHeader) {
            // Only blank lines and comments may come before the header. Any other line ends the
            // reading with hasHeader false and no keys.
            if (line != header5 && line != header4) {
                return file;
            }
            file.hasHeader = true;
            continue;
        }
        if (line.front() == u'[') {
            currentKey = ApplySection(file, line);
            continue;
        }
        // Value lines before the first section have no key and are dropped.
        if (currentKey != nullptr) {
            ApplyValue(*currentKey, line);
        }
    }
    return file;
}

std::u16string FoldRegistryKeyPath(std::u16string_view path) {
    // Built in one string: every registry call of the search folds its key's path.
    std::u16string_view trimmed = Trim(path);
    while (!trimmed.empty() && trimmed.back() == u'\\') {
        trimmed.remove_suffix(1);
    }
    const std::size_t separator = trimmed.find(u'\\');
    const std::u16string_view root = trimmed.substr(0, separator);
    // The rest keeps its leading separator, so "HKCU\Software" splits into "HKCU" and "\Software"
    // and gives hkey_current_user\software.
    const std::u16string_view rest =
        separator == std::u16string_view::npos ? std::u16string_view() : trimmed.substr(separator);
    for (const RootName& name : rootNames) {
        // The root must match as a whole name, in either form.
        if (IsFoldedName(root, name.shortName) || IsFoldedName(root, name.longName)) {
            std::u16string folded;
            folded.reserve(name.longName.size() + rest.size());
            folded += name.longName;
            for (const char16_t unit : rest) {
                folded += FoldAsciiCase(unit);
            }
            return folded;
        }
    }
    return {};
}

std::u16string FoldRegistryValueName(std::u16string_view name) {
    return FoldAsciiCase(name);
}

// The key path is written as given, without folding.
std::optional<std::string> AddRegistryFileSection(std::optional<std::string_view> bytes,
                                                  std::u16string_view keyPath) {
    const std::u16string section = u"[" + std::u16string(keyPath) + u"]";
    if (!bytes) {
        return EncodeRegistryFileText(std::u16string(header5) + u"\r\n\r\n" + section + u"\r\n",
                                      RegistryFileEncoding::utf16LittleEndian);
    }
    // Checked before anything is added, so text without the header is refused, not extended.
    if (!ParseRegistryFile(*bytes).hasHeader) {
        return std::nullopt;
    }
    RegistryFileText decoded = DecodeRegistryFileText(*bytes);
    // A single carriage return anywhere in the text selects CRLF for the added lines.
    const std::u16string lineEnd =
        decoded.text.find(u'\r') != std::u16string::npos ? u"\r\n" : u"\n";
    // An unfinished last line is ended first, or the section would join it. The line end added
    // after that leaves a blank line before the section.
    if (!decoded.text.empty() && decoded.text.back() != u'\n') {
        decoded.text += lineEnd;
    }
    decoded.text += lineEnd + section + lineEnd;
    return EncodeRegistryFileText(decoded.text, decoded.encoding);
}

}  // namespace lumenpyx::platform
