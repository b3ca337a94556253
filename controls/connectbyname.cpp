/*
 * Turns signature texts into Qt meta-methods and connects or disconnects them. Both connectByName
 * overloads pass through connectPair, which has find resolve and check the two methods, then
 * connects them and, if asked, logs a failure. disconnectByName uses the same find, so the texts
 * that made a connection also undo it. No state is kept between calls.
 */
#include "connectbyname.h"

#include <zivereraz.h>

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>

namespace {

// valid becomes true only when both methods were found and their arguments fit, so it has to be
// read before the two methods are used.
struct MethodPair {
    QMetaMethod signal;
    QMetaMethod method;
    bool valid = false;
};

// SIGNAL() and SLOT() put a code digit before the signature: a signal may
// be connected to a signal only when its text says so.
constexpr char kSignalCode = '2';

bool coded(const char *text)
{
    return text && *text >= '0' && *text <= '9';
}

const char *signatureOf(const char *text)
{
    return coded(text) ? text + 1 : text;
}

char methodCode(const char *text)
{
    return coded(text) ? *text : '1';
}

MethodPair find(const QObject *sender, const char *signal, const QObject *receiver, const char *method)
{
    MethodPair pair;
    if (!sender || !receiver || !signal || !method || !*signatureOf(signal) || !*signatureOf(method))
        return pair;
    const QMetaObject *senderMeta = sender->metaObject();
    const QMetaObject *receiverMeta = receiver->metaObject();
    // Normalizing drops needless spaces and const references, so "f( const QString & )" is looked
    // up as "f(QString)", the form the meta-object stores.
    const int signalIndex =
        senderMeta->indexOfSignal(QMetaObject::normalizedSignature(signatureOf(signal)).constData());
    const QByteArray methodSignature = QMetaObject::normalizedSignature(signatureOf(method));
    const int methodIndex = methodCode(method) == kSignalCode
                                ? receiverMeta->indexOfSignal(methodSignature.constData())
                                : receiverMeta->indexOfSlot(methodSignature.constData());
    if (signalIndex < 0 || methodIndex < 0)
        return pair;
    pair.signal = senderMeta->method(signalIndex);
    pair.method = receiverMeta->method(methodIndex);
    // The method may take fewer arguments than the signal sends, but those it takes must match in
    // order: toggled(bool) fits a slot with no argument, but not one taking a QString.
    pair.valid = QMetaObject::checkConnectArgs(pair.signal, pair.method);
    return pair;
}

bool connectPair(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                 Qt::ConnectionType type, ConnectMissing missing)
{
    const MethodPair pair = find(sender, signal, receiver, method);
    if (pair.valid) {
        if (QObject::connect(sender, pair.signal, receiver, pair.method, type))
            return true;
        // A unique connection that is already made is what the caller wants.
        if (type & Qt::UniqueConnection)
            return true;
    }
    if (missing == ConnectMissing::Log) {
        // A null text is logged as a question mark, since find also fails on null.
        const QByteArray text = QByteArray("Unable to connect ") + (signal ? signatureOf(signal) : "?") + " to " +
                                (method ? signatureOf(method) : "?");
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", text.constData());
    }
    return false;
}

} // namespace

bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                   Qt::ConnectionType type)
{
    return connectPair(sender, signal, receiver, method, type, ConnectMissing::Log);
}

bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                   ConnectMissing missing)
{
    return connectPair(sender, signal, receiver, method, Qt::AutoConnection, missing);
}

bool disconnectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method)
{
    const MethodPair pair = find(sender, signal, receiver, method);
    return pair.valid && QObject::disconnect(sender, pair.signal, receiver, pair.method);
}
