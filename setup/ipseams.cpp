/*
 * Supplies the default implementations behind the IP set-up's contact with the desktop and the
 * host, and holds the one set in use. ipSeams fills that set from desktopIpSeams at its first call
 * and hands out a reference, so a member replaced through it takes effect at every later use of
 * the set.
 */
#include "ipseams.h"

#include "browseropen.h"

#include <zivereraz.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// The desktop's opener, watched for a browser: QDesktopServices only says
// whether the opener started, not whether a browser took the address.
void openWithDesktop(const QUrl &url, const std::function<void()> &failed)
{
    new BrowserOpen(QStringLiteral("xdg-open"), url, BrowserOpen::kWaitMs, BrowserOpen::otherProgramsWindows,
                    failed, qApp);
}

QStringList readHostIPv4()
{
    QStringList out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs *i = list; i; i = i->ifa_next) {
        // getifaddrs can list an interface with a null ifa_addr, and the family test has to come
        // before the cast to sockaddr_in.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            out << QString::fromLatin1(text);
    }
    // The texts in out are copies, so the list can go.
    freeifaddrs(list);
    return out;
}

QStringList readHostAll()
{
    QStringList out;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        out << address.toString();
    return out;
}

} // namespace

IpSeams desktopIpSeams()
{
    // Returned by value: a test can take this set and replace single members without touching the
    // one in use.
    IpSeams s;
    s.runModal = [](QDialog *dialog) { return dialog->exec(); };
    s.saveFileName = [](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    s.openFileName = [](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    s.hostIPv4Addresses = readHostIPv4;
    s.hostAllAddresses = readHostAll;
    s.isHostAddress = [](const QString &address) { return kvOSIPExists(address.toUtf8().constData()) != 0; };
    s.openUrl = openWithDesktop;
    return s;
}

IpSeams &ipSeams()
{
    // Built once, even when several threads make the first call together.
    static IpSeams seams = desktopIpSeams();
    return seams;
}
