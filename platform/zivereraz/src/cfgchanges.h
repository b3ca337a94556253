// The changes one process made to a store tree since it read the file.
//
// The store file is shared by several programs that take no lock, each
// holding the tree it read. A save therefore reads the file again and
// replays onto it only this process's changes, in the order they were
// made, so that what another program saved in between survives. Each
// changed entry (a value, a key, a removal; sub-keys and values share one
// name space) is one record, its latest change: a change moves it to the
// end of the list, so replaying the list gives the tree the process sees.
// A value's record keeps what the value was before this process first
// changed it, so a save sees when another program changed it too (the
// later save wins, and says so in the log).
//
// Not thread-safe: the store locks around it.
#pragma once

#include "cfgtree.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ziv {

// A value as a record keeps it: its type (KVCFG_TYPE_STRING or _DWORD) and
// contents.
struct CfgValue {
    int type = 0;
    std::string text;
    uint32_t dword = 0;
    bool operator==(const CfgValue &other) const
    {
        return type == other.type && text == other.text && dword == other.dword;
    }
    bool operator!=(const CfgValue &other) const { return !(*this == other); }
};

class CfgChanges {
public:
    enum class Kind { SetValue, AddKey, Remove };

    // True when the entry has no record yet, so its value before the change
    // must be handed to the next record call.
    bool needsBase(std::string_view keyPath, std::string_view name) const;
    // What the entry holds in tree now, as a base for a record.
    static std::optional<CfgValue> valueOf(const CfgTree &tree, std::string_view keyPath,
                                           std::string_view name);

    // Records a change made at generation; base is the entry's value before
    // it (needed only when needsBase said so).
    void setValue(std::string_view keyPath, std::string_view name, CfgValue value,
                  std::optional<CfgValue> base, uint64_t generation);
    void addKey(std::string_view keyPath, uint64_t generation);
    void remove(std::string_view keyPath, std::string_view name, std::optional<CfgValue> base,
                uint64_t generation);

    // Applies the records onto tree in order. With file set, every value
    // that another program changed as well is logged as overwritten, and
    // every change the tree cannot take is logged as lost.
    void replay(CfgTree &tree, const std::string *file) const;
    // Forgets the records of generation and before (a save wrote them).
    void forgetUpTo(uint64_t generation);
    bool empty() const { return m_records.empty(); }
    void clear();

private:
    struct Record {
        Kind kind = Kind::SetValue;
        std::string keyPath;
        std::string name; // "" for AddKey
        CfgValue value;   // SetValue
        std::optional<CfgValue> base; // the value before this process changed it; none: missing
        uint64_t generation = 0;
    };
    Record &touch(std::string id, uint64_t generation);
    // The entry's record, moved to the end and set to kind; its base is
    // taken when the record is new.
    Record &record(Kind kind, std::string_view keyPath, std::string_view name, std::optional<CfgValue> base,
                   uint64_t generation);

    std::list<Record> m_records; // in the order of their latest change
    std::unordered_map<std::string, std::list<Record>::iterator> m_byId; // folded entry path
};

} // namespace ziv
