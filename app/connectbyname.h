#pragma once

#include <Qt>

class QObject;

// Connects by signature text (SIGNAL()/SLOT()); a connection that cannot be
// made is written to the log with both signatures, never dropped silently.
bool connectByName(const QObject *sender, const char *signal, const QObject *receiver,
                   const char *method, Qt::ConnectionType type = Qt::AutoConnection);
