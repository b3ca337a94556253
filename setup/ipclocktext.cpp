/*
 * Formats the clock read-out's numbers, decides on PTP client restarts and builds event names; the
 * functions keep no state.
 */
#include "ipclocktext.h"

namespace ipclock {

QString groupedDigits(int64_t value)
{
    const QString digits = QString::number(value);
    const bool negative = digits.startsWith('-');
    // The sign is taken off before counting, else -100 would be grouped as "-,100".
    const QString body = negative ? digits.mid(1) : digits;
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        if (i > 0 && (body.size() - i) % 3 == 0)
            out += ',';
        out += body.at(i);
    }
    return negative ? "-" + out : out;
}

bool ptpNeedsRestart(bool running, int status, const PtpTarget &current, const PtpTarget &wanted)
{
    return !running || status == kPtpStatusRestart || !(current == wanted);
}

QByteArray nmosEventName(int channel, bool send)
{
    // The x after %2 is literal: channel 0 gives "_0_tx_" for send.
    return QString("KorvaneNMOSConfigChange_%1_%2x_{8ba14a78-0bb2-b00b-5f55-bfe29a74a8d8}")
        .arg(channel)
        .arg(send ? 't' : 'r')
        .toLatin1();
}

} // namespace ipclock
