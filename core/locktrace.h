#pragma once
#include <QString>
#include <QtGlobal>

#include <atomic>

// Counts lock events: callers on any thread report "locking" and
// "unlocking" with their source position, so that a count left above zero
// points at a lock still held.
extern std::atomic<qint64> g_lockCount;

void qLockEvent(char *file, long line, QString name, QString action);
