#pragma once

#include <zivereraz.h>

#include <Qt>

// What the value list keeps with each name cell: the kind of its value,
// which is the store's entry type minus one.
enum ValueKind { StringValue = 0, DwordValue = 1 };

const int kValueKindRole = Qt::UserRole + 1;

inline ValueKind valueKindOfStoreType(int storeType)
{
    return storeType == KVCFG_TYPE_DWORD ? DwordValue : StringValue;
}
