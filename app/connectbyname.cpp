#include "connectbyname.h"

#include <zivereraz.h>

#include <QMetaObject>
#include <QObject>

namespace {

// SIGNAL() and SLOT() texts start with a code digit before the signature.
bool hasMethod(const QObject *object, const char *coded)
{
    if (!object || !coded || !*coded)
        return false;
    const QByteArray signature = QMetaObject::normalizedSignature(coded + 1);
    return object->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

} // namespace

bool connectByName(const QObject *sender, const char *signal, const QObject *receiver,
                   const char *method, Qt::ConnectionType type)
{
    if (QObject::connect(sender, signal, receiver, method, type))
        return true;
    // A unique connection that is already made is what the caller wants.
    if ((type & Qt::UniqueConnection) && hasMethod(sender, signal) && hasMethod(receiver, method))
        return true;
    const QByteArray text = QByteArray("Unable to connect ") + (signal ? signal + 1 : "?") + " to " +
                            (method ? method + 1 : "?");
    ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", text.constData());
    return false;
}
