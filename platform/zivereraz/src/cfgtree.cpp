/*
 * Stores configuration keys and values in memory and keeps three structures in step: the ordered
 * entry list of a key, its index by folded name, and the tree-wide index by folded full path.
 * Entries enter the indexes in makeChild and setValue and leave them in remove. Text kept from a
 * file joins a list but no index, so look-ups cannot reach it. Folding uses thread-local buffers,
 * so a folded reference is good only until the next fold of the same kind on that thread.
 */
#include "cfgtree.h"

#include "zivereraz.h"

#include <utility>
#include <vector>

namespace ziv {
namespace {

constexpr const char *kRoots[] = {"HKX", "Orvanta", "Pandrake"};

// The components of a key path; false for an empty path, a leading
// backslash, an empty component (one trailing backslash is allowed) or
// more components than a key path may have.
bool splitKeyPath(std::string_view path, std::vector<std::string_view> &parts)
{
    parts.clear();
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = path.find('\\', from);
        const std::string_view part =
            path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        if (!CfgTree::validName(part) || parts.size() == KVCFG_MAX_KEY_DEPTH)
            return false;
        parts.push_back(part);
        if (slash == std::string_view::npos)
            return true;
        from = slash + 1;
    }
}

// The folded form of a path as the key index holds it, into a reused
// buffer so that look-ups do not allocate.
const std::string &foldedPath(std::string_view path)
{
    thread_local std::string folded;
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    folded.assign(path);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool listed(const CfgEntry &entry)
{
    // Kept entries and comments have the types -1 and -2, so one comparison hides them from walks;
    // this needs the public types to be KVCFG_TYPE_KEY or above.
    return entry.type >= KVCFG_TYPE_KEY;
}

bool xmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when name folds to folded; uses no shared buffer, so folded may be
// the one foldedName returned.
bool foldsTo(std::string_view name, std::string_view folded)
{
    if (name.size() != folded.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != folded[i])
            return false;
    }
    return true;
}

// Has a buffer apart from foldedPath's, so a folded path and a folded name can be in use together.
// A second call overwrites the first result; code that folds again meanwhile must take a copy
// through fold.
const std::string &foldedName(std::string_view name)
{
    thread_local std::string folded;
    folded.assign(name);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

} // namespace

std::string fold(std::string_view text)
{
    return foldedName(text);
}

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by sequence length. C0 80 decodes to 0, below the 0x80 that two bytes must
        // reach, and F5 80 80 80 decodes to 0x140000, above the last code point; E2 82 AC gives
        // 0x20AC and passes.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool parseNumber(std::string_view text, uint32_t &value)
{
    while (!text.empty() && xmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && xmlSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    unsigned base = 10;
    // A bare 0x is too short for the prefix, stays decimal and fails on the x. With white space
    // around it, +0x1F gives 31, but a space after the sign or a minus fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    uint64_t parsed = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // Before each step parsed is at most 0xFFFFFFFF, so multiplying by 16 and adding 15 cannot
        // overflow 64 bits. 4294967295 passes, 4294967296 fails, and value is written only on
        // success.
        parsed = parsed * base + digit;
        if (parsed > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

CfgTree::CfgTree()
{
    for (const char *root : kRoots)
        makeChild(m_root, {}, root);
}

bool CfgTree::validName(std::string_view name)
{
    if (name.empty() || name.size() >= KVCFG_NAME_BYTES)
        return false;
    // Read as unsigned, because UTF-8 bytes from 0x80 up could otherwise be negative and look like
    // control characters. A backslash is refused since it separates path components.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    return validUtf8(name);
}

std::size_t CfgTree::keyDepth(std::string_view path)
{
    std::vector<std::string_view> parts;
    return splitKeyPath(path, parts) ? parts.size() : 0;
}

const CfgKey *CfgTree::findKey(std::string_view path) const
{
    const auto found = m_keysByPath.find(foldedPath(path));
    return found == m_keysByPath.end() ? nullptr : found->second;
}

const CfgEntry *CfgTree::findValue(std::string_view path, std::string_view name) const
{
    const CfgKey *key = findKey(path);
    if (!key)
        return nullptr;
    const auto found = key->byName.find(foldedName(name));
    if (found == key->byName.end() || found->second->type == KVCFG_TYPE_KEY)
        return nullptr;
    return &*found->second;
}

// parentPath must be the path of parent without a trailing backslash, as it becomes the prefix of
// the new index entry: HKX\Foo and Bar give hkx\foo\bar. An existing key is returned as it is,
// with its first spelling.
CfgKey *CfgTree::makeChild(CfgKey &parent, std::string_view parentPath, std::string_view name)
{
    if (!validName(name))
        return nullptr;
    const std::string foldedChild = fold(name);
    const auto found = parent.byName.find(foldedChild);
    if (found != parent.byName.end())
        return found->second->type == KVCFG_TYPE_KEY ? found->second->key.get() : nullptr;
    dropKept(parent, foldedChild);
    CfgEntry entry;
    entry.name.assign(name);
    entry.type = KVCFG_TYPE_KEY;
    entry.key = std::make_unique<CfgKey>();
    // Taken before the entry moves into the list: the move passes on ownership, but the CfgKey
    // stays at its address, which m_keysByPath relies on.
    CfgKey *child = entry.key.get();
    parent.byName.emplace(foldedChild, parent.entries.insert(parent.entries.end(), std::move(entry)));
    std::string fullPath = parentPath.empty() ? std::string() : fold(parentPath) + '\\';
    fullPath += foldedChild;
    m_keysByPath.emplace(std::move(fullPath), child);
    return child;
}

CfgKey *CfgTree::makeKey(std::string_view path)
{
    if (CfgKey *existing = const_cast<CfgKey *>(findKey(path)))
        return existing;
    std::vector<std::string_view> parts;
    // All components are checked before a key is made, so a malformed path changes nothing. A
    // value in the way is met only in the loop, and parents made before it remain.
    if (!splitKeyPath(path, parts))
        return nullptr;
    CfgKey *key = &m_root;
    std::size_t parentLength = 0;
    for (std::size_t i = 0; i < parts.size() && key; ++i) {
        key = makeChild(*key, path.substr(0, parentLength), parts[i]);
        // The length of the path up to this component: for HKX\A\B the parent paths passed are
        // empty, HKX (3) and HKX\A (5).
        parentLength = (i == 0 ? 0 : parentLength + 1) + parts[i].size();
    }
    return key;
}

bool CfgTree::setValue(CfgKey &key, std::string_view name, int type, std::string_view text,
                       uint32_t dword)
{
    if (!validName(name))
        return false;
    const std::string &folded = foldedName(name);
    auto found = key.byName.find(folded);
    if (found == key.byName.end()) {
        // folded still refers to the shared buffer, so nothing between here and the emplace may
        // call fold or foldedName.
        dropKept(key, folded);
        CfgEntry entry;
        entry.name.assign(name);
        found = key.byName.emplace(folded, key.entries.insert(key.entries.end(), std::move(entry))).first;
    } else if (found->second->type == KVCFG_TYPE_KEY) {
        return false;
    }
    CfgEntry &entry = *found->second;
    // A replaced value keeps its place in the list and its first spelling; type, text and number
    // are all overwritten, so nothing of a former type is left.
    entry.type = type;
    entry.text.assign(text);
    entry.dword = dword;
    return true;
}

bool CfgTree::setString(std::string_view path, std::string_view name, std::string_view text)
{
    // Checked before makeKey so that a bad name does not leave newly created keys behind.
    if (!validName(name))
        return false;
    CfgKey *key = makeKey(path);
    return key && setValue(*key, name, KVCFG_TYPE_STRING, text, 0);
}

bool CfgTree::setDword(std::string_view path, std::string_view name, uint32_t value)
{
    if (!validName(name))
        return false;
    CfgKey *key = makeKey(path);
    return key && setValue(*key, name, KVCFG_TYPE_DWORD, {}, value);
}

void CfgTree::dropKept(CfgKey &key, const std::string &folded)
{
    if (key.kept == 0)
        return;
    // The whole list is walked because several kept entries may share a name. Comments stay,
    // though they count in kept as well.
    for (auto entry = key.entries.begin(); entry != key.entries.end();) {
        if (entry->type == kKeptEntry && foldsTo(entry->name, folded)) {
            entry = key.entries.erase(entry);
            --key.kept;
        } else {
            ++entry;
        }
    }
}

void CfgTree::keep(CfgKey &key, int type, std::string_view name, std::string xml)
{
    CfgEntry entry;
    entry.name.assign(name);
    entry.type = type;
    entry.text = std::move(xml);
    key.entries.push_back(std::move(entry));
    ++key.kept;
}

namespace {
std::size_t keptBelow(const CfgKey &key)
{
    std::size_t count = 0;
    for (const CfgEntry &entry : key.entries) {
        if (entry.type == kKeptEntry)
            ++count;
        else if (entry.type == KVCFG_TYPE_KEY)
            count += keptBelow(*entry.key);
    }
    return count;
}
} // namespace

std::size_t CfgTree::keptCount() const
{
    return keptBelow(m_root);
}

// Removes the path index entries below key, not those of key itself. It reads the sub-keys to
// build their paths, so it must run before the list node is erased.
void CfgTree::forget(const CfgKey &key, const std::string &path)
{
    for (const CfgEntry &entry : key.entries) {
        if (entry.type != KVCFG_TYPE_KEY)
            continue;
        const std::string childPath = path + '\\' + fold(entry.name);
        forget(*entry.key, childPath);
        m_keysByPath.erase(childPath);
    }
}

bool CfgTree::remove(std::string_view path, std::string_view name)
{
    CfgKey *key = const_cast<CfgKey *>(findKey(path));
    if (!key)
        return false;
    const std::string folded = fold(name);
    const auto found = key->byName.find(folded);
    if (found == key->byName.end())
        return false;
    if (found->second->type == KVCFG_TYPE_KEY) {
        const std::string childPath = foldedPath(path) + '\\' + folded;
        forget(*found->second->key, childPath);
        m_keysByPath.erase(childPath);
    }
    // The list node goes first, since its iterator is read from the map entry; destroying it frees
    // the whole sub-tree.
    key->entries.erase(found->second);
    key->byName.erase(found);
    return true;
}

void CfgTree::swap(CfgTree &other) noexcept
{
    // Moving the lists keeps their nodes, so stored iterators and key pointers follow their
    // contents to the other tree. Both members must be exchanged together.
    std::swap(m_root, other.m_root);
    m_keysByPath.swap(other.m_keysByPath);
}

const CfgEntry *CfgTree::next(std::string_view path, std::string_view cursor) const
{
    const CfgKey *key = findKey(path);
    if (!key)
        return nullptr;
    auto after = key->entries.begin();
    if (!cursor.empty()) {
        const auto found = key->byName.find(foldedName(cursor));
        if (found == key->byName.end())
            return nullptr;
        // The cursor is looked up by name, so a caller that removes entries while walking must
        // fetch the next one before removing the current one.
        after = std::next(found->second);
    }
    while (after != key->entries.end() && !listed(*after))
        ++after;
    return after == key->entries.end() ? nullptr : &*after;
}

} // namespace ziv
