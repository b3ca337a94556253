#pragma once

#include <zivereraz.h>

#include <QByteArray>

#include <functional>

// One entry of a store key as kvCFGGetNext reports it.
struct StoreEntry
{
    QByteArray name;
    QByteArray path; // the key path and the name joined by a backslash
    int type;        // KVCFG_TYPE_KEY, _STRING or _DWORD
};

// Calls visit for every entry of the key, in the store's order. The tree,
// the value list and the search all walk the store through this.
void forEachStoreEntry(KVCFGHANDLE handle, const QByteArray &keyPath,
                       const std::function<void(const StoreEntry &)> &visit);
