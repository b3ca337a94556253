// One configuration tree in memory: keys holding sub-keys and named values,
// in creation order, with case-folded indexes so that a value is found with
// two hash look-ups (key path, then name) and never by walking the tree.
//
// Model: every key keeps its entries (sub-keys and values share one name
// space) in a list, in creation order, plus a map from the folded name to
// the list position. The tree also maps every key's folded full path to the
// key. Not thread-safe: the store locks around it.
//
// A loaded file may hold entries the tree cannot take (see kKeptEntry);
// they stay in their key's list, in their place, as the XML text they were
// read as, so that a save writes them back. Look-ups and walks pass them by.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ziv {

struct CfgKey;

// Entry types beside KVCFG_TYPE_KEY, _STRING and _DWORD: an element of a
// file that the store could not read, and a comment of a file. Both carry
// their XML text in CfgEntry::text; a kept entry its name attribute in name.
constexpr int kKeptEntry = -1;
constexpr int kKeptComment = -2;

struct CfgEntry {
    std::string name; // as first written
    int type = 0;     // KVCFG_TYPE_KEY, _STRING, _DWORD, kKeptEntry or kKeptComment
    std::string text; // string values; the XML text of kept entries
    uint32_t dword = 0;
    std::unique_ptr<CfgKey> key; // sub-keys
};

struct CfgKey {
    std::list<CfgEntry> entries;
    std::unordered_map<std::string, std::list<CfgEntry>::iterator> byName; // folded names
    std::size_t kept = 0; // kept entries and comments among entries, never in byName
};

class CfgTree {
public:
    // A new file's tree: the three empty roots.
    CfgTree();
    // The indexes point into the tree itself: it stays where it was made.
    CfgTree(const CfgTree &) = delete;
    CfgTree &operator=(const CfgTree &) = delete;

    // Names and paths as the store accepts them (see the public header).
    static bool validName(std::string_view name);
    // The number of names in a key path ("HKX\\A" has 2), 0 for a bad path.
    static std::size_t keyDepth(std::string_view path);

    const CfgKey *findKey(std::string_view path) const;
    const CfgEntry *findValue(std::string_view path, std::string_view name) const;

    // Creates the key and its missing parents; null for a bad path or when a
    // value is in the way.
    CfgKey *makeKey(std::string_view path);
    // A sub-key of parent (created when missing), for loaders that already
    // hold the parent; null for a bad name or a value of that name.
    CfgKey *makeChild(CfgKey &parent, std::string_view parentPath, std::string_view name);

    // Create or replace a value; false for a bad path or name or when a
    // sub-key of that name is in the way.
    bool setString(std::string_view path, std::string_view name, std::string_view text);
    bool setDword(std::string_view path, std::string_view name, uint32_t value);
    bool setValue(CfgKey &key, std::string_view name, int type, std::string_view text,
                  uint32_t dword);

    // Adds a file's entry that the tree cannot take (kKeptEntry, named by
    // its name attribute) or a comment (kKeptComment) at the end of key.
    void keep(CfgKey &key, int type, std::string_view name, std::string xml);
    // The kept entries (comments not counted) of the whole tree.
    std::size_t keptCount() const;

    // Removes the value or sub-key (with its sub-tree). False when missing.
    bool remove(std::string_view path, std::string_view name);

    // The entry after cursor ("" for the first); null after the last, for
    // a missing key and for a cursor that names no entry.
    const CfgEntry *next(std::string_view path, std::string_view cursor) const;

    // Exchanges the contents of two trees (the indexes stay valid: they
    // point into the entries' own nodes).
    void swap(CfgTree &other) noexcept;

    const CfgKey &root() const { return m_root; }
    CfgKey &root() { return m_root; }

private:
    void forget(const CfgKey &key, const std::string &foldedPath);
    // A new entry of that folded name replaces the kept entries of the name.
    static void dropKept(CfgKey &key, const std::string &folded);

    CfgKey m_root;
    std::unordered_map<std::string, CfgKey *> m_keysByPath; // folded full paths
};

// ASCII case folding, the comparison the store uses for paths and names.
std::string fold(std::string_view text);

// True when text is well-formed UTF-8 (no overlong forms or surrogates).
bool validUtf8(std::string_view text);

// A number as files and string values hold it: decimal, or hexadecimal
// after "0x", with an optional "+" and XML white space around it. False
// for anything else and for numbers above 32 bits.
bool parseNumber(std::string_view text, uint32_t &value);

} // namespace ziv
