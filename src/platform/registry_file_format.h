// The text format of registry export files (.reg), as regedit writes them, read into a tree of
// keys and typed values; no operating-system calls, so it runs on any input.
//
// Accepted: a first line "Windows Registry Editor Version 5.00" or "REGEDIT4"; "[key]" (adds
// the key and its parents) and "[-key]" (deletes it with its subkeys); "name"=data and @=data
// (the default value); "name"=- (deletes the value); strings in quotes with the \\ and \"
// escapes; dword:, hex:, hex(N): data; lines continued by a final "\"; ";" comments; blank
// lines. Text is UTF-16LE with a byte-order mark, or UTF-8 with or without one. A malformed
// line is skipped. Key and value names match without regard to ASCII case; the roots
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE may be written HKCU and HKLM.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumenpyx::platform {

struct RegistryFileValue {
    std::uint32_t type = 0;
    std::string data;  // the bytes the registry stores (strings: UTF-16LE with a final NUL)
};

struct RegistryFileKey {
    std::map<std::u16string, RegistryFileValue> values;  // by folded name; "" is the default
};

// The keys of a file by folded path, with the root in long form, e.g.
// u"hkey_current_user\\software\\vorpa", read as a map of paths is read. Held as a tree of
// names, so that a key costs its own name and not its parent's path again: a deep path
// is read in time and memory that grow with its length.
class RegistryFileKeys {
  public:
    // Every key in turn, parents before their subkeys, as (path, key) pairs.
    class const_iterator {
      public:
        using value_type = std::pair<std::u16string, const RegistryFileKey&>;

        value_type operator*() const;
        // The pair lives in the proxy for as long as the expression that asked for it.
        struct Arrow {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const = default;

      private:
        friend class RegistryFileKeys;
        const_iterator(const RegistryFileKeys* owner, std::size_t index)
            : keys(owner), node(index) {}

        const RegistryFileKeys* keys;
        std::size_t node;  // 0: past the last key
    };

    RegistryFileKeys();

    // The key at the folded path, added with its parents when missing; the reference holds
    // until the next Add.
    RegistryFileKey& Add(std::u16string_view path);
    // Deletes the key with its subkeys; its parent stays.
    void Remove(std::u16string_view path);

    // Null when no key has that path.
    const RegistryFileKey* Find(std::u16string_view path) const;
    std::size_t count(std::u16string_view path) const { return Find(path) != nullptr ? 1 : 0; }
    const_iterator find(std::u16string_view path) const;
    // Throws std::out_of_range when no key has that path.
    const RegistryFileKey& at(std::u16string_view path) const;
    bool empty() const { return begin() == end(); }
    const_iterator begin() const;
    const_iterator end() const { return {this, 0}; }

  private:
    struct Node {
        std::u16string name;
        std::size_t parent = 0;
        std::map<std::u16string, std::size_t, std::less<>> children;  // node indexes by name
        RegistryFileKey key;
    };

    std::optional<std::size_t> NodeOf(std::u16string_view path) const;
    std::size_t Next(std::size_t node) const;
    std::u16string PathOf(std::size_t node) const;

    // nodes[0] stands above the roots and is no key; a deleted key's nodes stay unreachable.
    std::vector<Node> nodes;
};

struct RegistryFile {
    bool hasHeader = false;  // false: not a registry file, nothing in it was read
    RegistryFileKeys keys;
};

enum class RegistryFileEncoding { utf8, utf8WithByteOrderMark, utf16LittleEndian };

// The text of the bytes and how it was encoded.
struct RegistryFileText {
    std::u16string text;
    RegistryFileEncoding encoding = RegistryFileEncoding::utf8;
};

RegistryFileText DecodeRegistryFileText(std::string_view bytes);
// Bytes of a text in an encoding (UTF-16LE and UTF-8 with a byte-order mark carry it).
std::string EncodeRegistryFileText(std::u16string_view text, RegistryFileEncoding encoding);

RegistryFile ParseRegistryFile(std::string_view bytes);

// The lookup form of a key path: case folded, the root in long form, no final "\"; empty when
// the path does not start with a known root.
std::u16string FoldRegistryKeyPath(std::u16string_view path);
// The lookup form of a value name.
std::u16string FoldRegistryValueName(std::u16string_view name);

// The bytes of the file with a section for the key path added at its end, in the file's own
// encoding; everything it held is kept as it was. A missing file (nullopt) becomes a new
// UTF-16LE file with the header. Empty when the bytes are not a registry file.
std::optional<std::string> AddRegistryFileSection(std::optional<std::string_view> bytes,
                                                  std::u16string_view keyPath);

}  // namespace lumenpyx::platform
