#pragma once

#include <Qt>

class QObject;

// Connections made by signature text. A text is what SIGNAL() and SLOT()
// make or a plain signature ("clicked()", "toggleGraticule(bool)"); the
// receiver's method is a slot, or a signal when its text comes from
// SIGNAL(). Nothing is connected unless the sender declares the signal, the
// receiver declares the method and the arguments fit; a unique connection
// that is already made counts as made. A connection that cannot be made is
// written to the log with both signatures, unless the caller passes
// ConnectMissing::Quiet for a receiver that need not declare the method (an
// option panel's parent window).
enum class ConnectMissing { Log, Quiet };

bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                   Qt::ConnectionType type = Qt::AutoConnection);
bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                   ConnectMissing missing);
// Undoes connectByName; false when there was nothing to undo.
bool disconnectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method);
