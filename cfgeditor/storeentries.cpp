/*
 * Walks one store key, copying each returned name into the cursor so the next call can go on from
 * there, and hands every entry to a callback.
 */
#include "storeentries.h"

void forEachStoreEntry(KVCFGHANDLE handle, const QByteArray &keyPath,
                       const std::function<void(const StoreEntry &)> &visit)
{
    char name[KVCFG_NAME_BYTES] = {};
    char cursor[KVCFG_NAME_BYTES] = {};
    StoreEntry entry;
    entry.type = -1;
    while (kvCFGGetNext(handle, keyPath.constData(), name, cursor, &entry.type) == 0) {
        name[KVCFG_NAME_BYTES - 1] = '\0';
        entry.name = QByteArray(name);
        entry.path = keyPath + '\\' + entry.name;
        qstrncpy(cursor, name, sizeof cursor);
        visit(entry);
    }
}
