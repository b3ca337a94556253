#include "connectbyname.h"

#include <QMetaMethod>
#include <QObject>

namespace {

struct MethodPair {
    QMetaMethod signal;
    QMetaMethod slot;
    bool valid = false;
};

MethodPair find(QObject *sender, char const *signal, QObject *receiver, char const *slot)
{
    MethodPair pair;
    if (!sender || !receiver || !signal || !slot || !*signal || !*slot)
        return pair;
    const QMetaObject *senderMeta = sender->metaObject();
    const QMetaObject *receiverMeta = receiver->metaObject();
    const int signalIndex = senderMeta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    const int slotIndex = receiverMeta->indexOfSlot(QMetaObject::normalizedSignature(slot).constData());
    if (signalIndex < 0 || slotIndex < 0)
        return pair;
    pair.signal = senderMeta->method(signalIndex);
    pair.slot = receiverMeta->method(slotIndex);
    pair.valid = QMetaObject::checkConnectArgs(pair.signal, pair.slot);
    return pair;
}

} // namespace

bool connectByName(QObject *sender, char const *signal, QObject *receiver, char const *slot)
{
    const MethodPair pair = find(sender, signal, receiver, slot);
    return pair.valid && QObject::connect(sender, pair.signal, receiver, pair.slot);
}

bool disconnectByName(QObject *sender, char const *signal, QObject *receiver, char const *slot)
{
    const MethodPair pair = find(sender, signal, receiver, slot);
    return pair.valid && QObject::disconnect(sender, pair.signal, receiver, pair.slot);
}
