#pragma once

// Small texts and decisions of the IP video dialog's clock read-out and its
// change notification, kept apart from the widgets so they can be checked.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ipclock {

// A signed count with a comma before every group of three digits from the
// right: 1234567 gives "1,234,567", -1000 gives "-1,000".
QString groupedDigits(int64_t value);

// What the running PTP client follows.
struct PtpTarget {
    QByteArray interface;
    int domain = -1;
    QString clockId;
    bool operator==(const PtpTarget &o) const
    {
        return interface == o.interface && domain == o.domain && clockId == o.clockId;
    }
};

// Status the PTP client reports when it has lost its socket and wants a restart.
inline constexpr int kPtpStatusRestart = -100;

// Whether the client has to be (re)started: none runs, it asks for it, or
// its target changed.
bool ptpNeedsRestart(bool running, int status, const PtpTarget &current, const PtpTarget &wanted);

// Name of the system-wide event that tells the I/O service a channel's
// configuration changed; send: 't', receive: 'r'.
QByteArray nmosEventName(int channel, bool send);

} // namespace ipclock
