// Holds a critical section of the utility library for one scope.
#ifndef SECTIONLOCK_H
#define SECTIONLOCK_H

#include <zivereraz.h>

class SectionLock
{
public:
    explicit SectionLock(KVOS_CRITICAL_SECTION &section) : m_section(section) { kvOSEnterCriticalSection(&m_section); }
    ~SectionLock() { kvOSLeaveCriticalSection(&m_section); }
    SectionLock(const SectionLock &) = delete;
    SectionLock &operator=(const SectionLock &) = delete;

private:
    KVOS_CRITICAL_SECTION &m_section;
};

#endif
