/*
 * Keeps a running balance of lock events, where any action but "unlocking" counts up.
 */
#include "locktrace.h"

std::atomic<qint64> g_lockCount{0};

void qLockEvent(char *, long, QString, QString action)
{
    if (action == QLatin1String("unlocking"))
        --g_lockCount;
    else
        ++g_lockCount;
}
