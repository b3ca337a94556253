// Every value of a store tree as "path\name" -> "type:text", through the
// public calls only, so that two trees (or one tree before and after a save)
// compare with ==. Shared by the store tests and the loader's fuzz target.
#pragma once

#include "zivereraz.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline void walkStoreKey(KVCFGHANDLE handle, const std::string &path,
                         std::map<std::string, std::string> &values)
{
    char name[KVCFG_NAME_BYTES];
    char cursor[KVCFG_NAME_BYTES] = "";
    int type = -1;
    std::vector<std::string> subKeys;
    while (kvCFGGetNext(handle, path.c_str(), name, cursor, &type) == 0) {
        const std::string full = path + '\\' + name;
        if (type == KVCFG_TYPE_KEY) {
            values[full] = "key";
            subKeys.push_back(full);
        } else if (type == KVCFG_TYPE_DWORD) {
            uint32_t number = 0;
            kvCFGValueDword(handle, path.c_str(), name, &number, KVCFG_READ);
            values[full] = "dword:" + std::to_string(number);
        } else {
            uint32_t size = 0;
            kvCFGValueString(handle, path.c_str(), name, nullptr, &size, KVCFG_READ);
            std::string text(size + 1, '\0');
            size = static_cast<uint32_t>(text.size());
            kvCFGValueString(handle, path.c_str(), name, text.data(), &size, KVCFG_READ);
            text.resize(size);
            values[full] = "string:" + text;
        }
    }
    for (const std::string &key : subKeys)
        walkStoreKey(handle, key, values);
}

// The whole tree under every top-level key; kvCFGGetNext with an empty path
// is not a call the store offers, so the tops are found by name.
inline std::map<std::string, std::string> storeValues(KVCFGHANDLE handle,
                                                      const std::vector<std::string> &tops = {
                                                          "HKX", "Orvanta", "Pandrake"})
{
    std::map<std::string, std::string> values;
    for (const std::string &top : tops)
        if (kvCFGKeyExists(handle, top.c_str())) {
            values[top] = "key";
            walkStoreKey(handle, top, values);
        }
    return values;
}
