#include "ipseams.h"

#include <zivereraz.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QNetworkInterface>
#include <QProcess>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// The desktop's opener run as a child: QDesktopServices only says whether
// the opener started, not whether a browser took the address, and an
// opener that finds no browser that starts ends with a failure status.
void openWithDesktop(const QUrl &url, const std::function<void()> &failed)
{
    auto *opener = new QProcess(qApp);
    // The opener and the browser it starts write where the program does;
    // an unread pipe would stall them.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end of a started opener comes with finished()
        if (failed)
            failed();
        opener->deleteLater();
    });
    QObject::connect(opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && failed)
                             failed();
                         opener->deleteLater();
                     });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

QStringList readHostIPv4()
{
    QStringList out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            out << QString::fromLatin1(text);
    }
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

IpSeams defaults()
{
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

} // namespace

IpSeams &ipSeams()
{
    static IpSeams seams = defaults();
    return seams;
}

void resetIpSeams()
{
    ipSeams() = defaults();
}
