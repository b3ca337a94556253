#pragma once

// The points where the IP set-up meets the user and the host: modal boxes,
// file choosers, the host's addresses and the desktop's URL handler. The
// program uses the defaults; tests and the stand-alone tool replace them so
// that nothing blocks and the host's own interfaces do not decide a verdict.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

struct IpSeams {
    // Runs a modal dialog and returns its result (default: exec()).
    std::function<int(QDialog *)> runModal;
    // The name chosen in a save or open chooser; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &folder,
                          const QString &filter)>
        saveFileName;
    std::function<QString(QWidget *parent, const QString &caption, const QString &folder,
                          const QString &filter)>
        openFileName;
    // The host's IPv4 addresses in dotted form, in the order the system
    // lists them; an empty list when they cannot be read.
    std::function<QStringList()> hostIPv4Addresses;
    // Every address of the host's interfaces (all families), as texts.
    std::function<QStringList()> hostAllAddresses;
    // Whether an address (dotted text) belongs to an interface of this host.
    std::function<bool(const QString &)> isHostAddress;
    // Opens a URL with the desktop; `failed` (when set) runs later, on the
    // GUI thread, when the desktop could not open it.
    std::function<void(const QUrl &, const std::function<void()> &failed)> openUrl;
};

// The seams in use; the desktop's own until something replaces them.
IpSeams &ipSeams();
// The desktop's own: modal boxes, the host's interfaces, its URL opener.
IpSeams desktopIpSeams();
