/*
 * Holds the rules for network sources that need no window: keeping the recent list, matching an
 * address to a back end, and picking the host address to show.
 */
#include "netsource.h"

#include <zivereraz.h>

#include <QNetworkInterface>

// Works on its own copy of the list. With a, b, c and the text b the result is b, a, c; a new text
// at the limit pushes out the oldest entry.
QStringList pushRecentSource(QStringList recent, const QString &text, int limit)
{
    recent.removeAll(text);
    recent.prepend(text);
    while (recent.size() > limit)
        recent.removeLast();
    return recent;
}

QString backEndForSource(const QString &address)
{
    // The two own schemes are tested first, so the general stream test decides only about the
    // remaining addresses.
    if (address.startsWith("ndi://"))
        return "NDI In";
    if (address.startsWith("mtx://"))
        return "Matrox Origin Fabric";
    if (kvOSIsNetworkStream(address.toUtf8().constData()))
        return "Network Video Streams";
    return QString();
}

bool isIpBoardType(int type)
{
    return type == 1 || type == 2 || type == 4 || type == 0x4000;
}

bool isLocalAddress(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok && v4 == QHostAddress(QHostAddress::LocalHost).toIPv4Address();
}

QHostAddress localAddress(const QStringList &addresses)
{
    for (const QString &text : addresses) {
        // Text that is no valid address gives a null address, whose protocol is not IPv4, so it is
        // skipped.
        const QHostAddress address(text);
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !isLocalAddress(address))
            return address;
    }
    return QHostAddress(QHostAddress::LocalHost);
}

QHostAddress localAddress()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        addresses << address.toString();
    return localAddress(addresses);
}
