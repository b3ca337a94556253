#pragma once

// Network sources as the main window and the set-up window pick them: the
// recent list, the back end a source address chooses, and the host's own
// address for the web page.

#include <QHostAddress>
#include <QString>
#include <QStringList>

// Most recent sources kept under "net_source".
inline constexpr int kRecentSources = 25;
// Longest source address (UTF-8 bytes) the board layer's text can carry.
inline constexpr int kMaxSourceBytes = 4111;

// The list with text at its front (moved there when present), cut to limit.
QStringList pushRecentSource(QStringList recent, const QString &text, int limit = kRecentSources);

// The "Board Type" entry a source address selects: "NDI In", "Matrox Origin
// Fabric", "Network Video Streams", or empty when it names no back end.
QString backEndForSource(const QString &address);

// Whether the IP video dialog configures this IP video type of the board layer.
bool isIpBoardType(int type);

// The host's first IPv4 address that is not 127.0.0.1, from the addresses
// given in the system's order; 127.0.0.1 when there is none.
QHostAddress localAddress(const QStringList &addresses);
QHostAddress localAddress();
bool isLocalAddress(const QHostAddress &address);
