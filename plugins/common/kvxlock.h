// Holds a critical section of the utility library for one scope: the one
// scoped lock of every plug-in object.
#ifndef KVXLOCK_H
#define KVXLOCK_H

#include <zivereraz.h>

class KvxLock
{
public:
    explicit KvxLock(KVOS_CRITICAL_SECTION &section) : m_section(section) { kvOSEnterCriticalSection(&m_section); }
    ~KvxLock() { kvOSLeaveCriticalSection(&m_section); }
    KvxLock(const KvxLock &) = delete;
    KvxLock &operator=(const KvxLock &) = delete;

private:
    KVOS_CRITICAL_SECTION &m_section;
};

#endif
