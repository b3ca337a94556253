#pragma once

class QObject;

// Connects the sender's signal to the receiver's slot, both given as plain
// signatures ("clicked()", "toggleGraticule(bool)"), only when both exist in
// the objects' meta-objects: a receiver that does not declare the slot gets
// no connection and the toolkit logs nothing. True when connected.
bool connectByName(QObject *sender, char const *signal, QObject *receiver, char const *slot);
// Undoes connectByName; false when there was nothing to undo.
bool disconnectByName(QObject *sender, char const *signal, QObject *receiver, char const *slot);
