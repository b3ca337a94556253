/*
 * Collapses a process's edits to a configuration tree into one record per entry, then plays them
 * onto a tree that is passed in. The three change calls go through record, which uses touch to
 * find or append the record, and fills it in. A list holds the records in replay order, and a map
 * from folded id to list position finds them; both must change together. After a save, forgetUpTo
 * drops what was written, so the next change to such an entry needs a fresh base.
 */
#include "cfgchanges.h"

#include "internal.h"

namespace ziv {
namespace {

std::string_view withoutTrailingSlash(std::string_view path)
{
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

// One name for an entry, whichever call names it: "a\b" for the value or
// sub-key b of key a, and for the key a\b itself.
std::string entryId(std::string_view keyPath, std::string_view name)
{
    // Key "a\" with name "b" and key "a\b" with an empty name both give the id of "a\b", so a
    // later change through either form reuses the same record.
    std::string id = fold(withoutTrailingSlash(keyPath));
    if (!name.empty()) {
        id += '\\';
        id += fold(name);
    }
    return id;
}

// A text is described by its length only: the store is shared by programs
// that may keep what a log must not show.
std::string describe(const std::optional<CfgValue> &value)
{
    if (!value)
        return "none";
    if (value->type == KVCFG_TYPE_DWORD)
        return std::to_string(value->dword);
    return "a text of " + std::to_string(value->text.size()) + " bytes";
}

} // namespace

bool CfgChanges::needsBase(std::string_view keyPath, std::string_view name) const
{
    return m_byId.find(entryId(keyPath, name)) == m_byId.end();
}

std::optional<CfgValue> CfgChanges::valueOf(const CfgTree &tree, std::string_view keyPath, std::string_view name)
{
    const CfgEntry *entry = tree.findValue(keyPath, name);
    if (!entry)
        return std::nullopt;
    return CfgValue{entry->type, entry->text, entry->dword};
}

// Splicing moves the list node without copying it, so the iterator held in m_byId stays valid and
// needs no update.
CfgChanges::Record &CfgChanges::touch(std::string id, uint64_t generation)
{
    auto found = m_byId.find(id);
    if (found == m_byId.end()) {
        m_records.emplace_back();
        found = m_byId.emplace(std::move(id), std::prev(m_records.end())).first;
    } else {
        m_records.splice(m_records.end(), m_records, found->second);
    }
    Record &record = *found->second;
    record.generation = generation;
    return record;
}

CfgChanges::Record &CfgChanges::record(Kind kind, std::string_view keyPath, std::string_view name,
                                       std::optional<CfgValue> base, uint64_t generation)
{
    // Must be asked before touch, which inserts the id. If a value of 1 is set to 2 and then to 3,
    // the base stays 1.
    const bool first = needsBase(keyPath, name);
    Record &record = touch(entryId(keyPath, name), generation);
    if (first)
        record.base = std::move(base);
    record.kind = kind;
    record.keyPath.assign(keyPath);
    record.name.assign(name);
    // Drops the contents of an earlier SetValue, so a removal keeps no old text; setValue fills
    // this in afterwards through the returned reference.
    record.value = {};
    return record;
}

void CfgChanges::setValue(std::string_view keyPath, std::string_view name, CfgValue value,
                          std::optional<CfgValue> base, uint64_t generation)
{
    record(Kind::SetValue, keyPath, name, std::move(base), generation).value = std::move(value);
}

void CfgChanges::addKey(std::string_view keyPath, uint64_t generation)
{
    record(Kind::AddKey, keyPath, {}, std::nullopt, generation);
}

void CfgChanges::remove(std::string_view keyPath, std::string_view name, std::optional<CfgValue> base,
                        uint64_t generation)
{
    record(Kind::Remove, keyPath, name, std::move(base), generation);
}

void CfgChanges::replay(CfgTree &tree, const std::string *file) const
{
    for (const Record &record : m_records) {
        if (file && record.kind != Kind::AddKey) {
            const std::optional<CfgValue> now = valueOf(tree, record.keyPath, record.name);
            const std::optional<CfgValue> ours =
                record.kind == Kind::SetValue ? std::optional<CfgValue>(record.value) : std::nullopt;
            // With base 1 and our value 3, a file holding 1 or 3 passes silently, while 2 is
            // logged and then replaced. For a removal ours is none, so an entry already gone is no
            // conflict. The comparison has to come before the change is applied below.
            if (now != record.base && now != ours)
                logf("Configuration file %s: \"%s\" under \"%s\" was changed by another program as well "
                     "(%s, read as %s); this save's %s replaces it",
                     file->c_str(), record.name.c_str(), record.keyPath.c_str(), describe(now).c_str(),
                     describe(record.base).c_str(), ours ? ("value " + describe(ours)).c_str() : "removal");
        }
        bool applied = true;
        switch (record.kind) {
        case Kind::SetValue:
            applied = record.value.type == KVCFG_TYPE_DWORD
                          ? tree.setDword(record.keyPath, record.name, record.value.dword)
                          : tree.setString(record.keyPath, record.name, record.value.text);
            break;
        case Kind::AddKey: applied = tree.makeKey(record.keyPath) != nullptr; break;
        case Kind::Remove: tree.remove(record.keyPath, record.name); break;
        }
        // A refused change does not stop the loop; later records are still applied. Removals leave
        // applied true, so they are never reported here.
        if (!applied && file)
            logf("Configuration file %s: \"%s\" under \"%s\" cannot be saved: another program made a "
                 "value or key of that name",
                 file->c_str(), record.name.c_str(), record.keyPath.c_str());
    }
}

void CfgChanges::forgetUpTo(uint64_t generation)
{
    for (auto record = m_records.begin(); record != m_records.end();) {
        if (record->generation <= generation) {
            // The id is built from the record's own texts, so the map entry goes first, while the
            // record still exists. With generations 4, 5 and 6, a call with 5 leaves only 6.
            m_byId.erase(entryId(record->keyPath, record->name));
            record = m_records.erase(record);
        } else {
            ++record;
        }
    }
}

void CfgChanges::clear()
{
    m_records.clear();
    m_byId.clear();
}

} // namespace ziv
