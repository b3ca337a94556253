// The IP video dialog's clock: the software PTP client that runs while
// "S/W SMPTE 2059/PTP" is the clock source, and the 10 ms read-out.
#include "ipvideoconfig.h"

#include "ipclocktext.h"

#include <kvptp.h>
#include <lineaddress.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimerEvent>

#include <cinttypes>
#include <cstdio>

namespace {

constexpr int kSoftwarePtp = 0x10000;
constexpr int kHardwarePtp = 0x20000;
constexpr uint32_t kEpochFlags = 0x210200;
constexpr uint32_t kNowFlags = 0x10080;
constexpr int kInterfaceChars = 15;
constexpr int kTextBytes = 64;
constexpr int kLineBytes = 512;

} // namespace

// Brings the software client in line with the controls. Any other clock source ends it and clears
// the handle; otherwise it is restarted only when ptpNeedsRestart asks for it, so repeated calls
// with unchanged settings can leave a running client alone.
void QIPVideoConfig::checkPTP()
{
    if (clockSourceCombo->currentData().toInt() != kSoftwarePtp) {
        kvPTPEnd(ptpHandle);
        ptpHandle = nullptr;
        return;
    }
    QByteArray interface = "0.0.0.0";
    if (transmitInterfaceBox->isChecked())
        interface = transmitInterface->address().toLatin1();
    else if (receiveInterfaceBox->isChecked())
        interface = receiveInterface->address().toLatin1();
    interface.truncate(kInterfaceChars);
    bool ok = false;
    // Text that is not a whole number counts as domain 0.
    int domain = domainEdit->text().toInt(&ok);
    if (!ok)
        domain = 0;
    const QString clockId = clockIdEdit->text();

    const int status = kvPTPGetStatus(ptpHandle, 0);
    const ipclock::PtpTarget current{ptpInterface, ptpDomain, ptpClockId};
    const ipclock::PtpTarget wanted{interface, domain, clockId};
    if (!ipclock::ptpNeedsRestart(ptpHandle != nullptr, status, current, wanted))
        return;
    // The target is remembered so that the next call has something to compare with. The old client
    // is ended before its handle is overwritten, and domain and clock are set on the new handle.
    ptpInterface = interface;
    ptpDomain = domain;
    ptpClockId = clockId;
    kvPTPEnd(ptpHandle);
    ptpHandle = kvPTPStart(interface.constData());
    kvPTPSetTargetDomain(ptpHandle, domain);
    kvPTPSetTargetMacAddress(ptpHandle, clockId.toUtf8().constData());
}

void QIPVideoConfig::timerEvent(QTimerEvent *)
{
    char info[kLineBytes] = {};
    char time[kLineBytes] = {};
    char date[kTextBytes] = {};
    char clock[kTextBytes] = {};
    switch (clockSourceCombo->currentData().toInt()) {
    case kSoftwarePtp: {
        // The calls below get a pointer and no length, so kTextBytes is all the room they have.
        // Three full texts and the separators come to 193 characters, well within info.
        char version[kTextBytes] = {};
        char domain[kTextBytes] = {};
        char port[kTextBytes] = {};
        kvPTPGetVersion(ptpHandle, version);
        kvPTPGetDomain(ptpHandle, domain);
        kvPTPGetSourcePortID(ptpHandle, port);
        std::snprintf(info, sizeof info, "%s D:%s %s", version, domain, port);
        uint64_t seconds = 0;
        uint32_t nanoseconds = 0;
        kvPTPGetTime_Nano(ptpHandle, &seconds, &nanoseconds);
        kvOSGetEpochDateTimeString(seconds, date, clock, nanoseconds, kEpochFlags);
        int64_t offset = 0;
        kvPTPGetOffset_Nano(ptpHandle, &offset);
        const QByteArray grouped = ipclock::groupedDigits(offset).toLatin1();
        std::snprintf(time, sizeof time, "%s %s (%s ns)", date, clock, grouped.constData());
        break;
    }
    case kHardwarePtp: {
        std::snprintf(info, sizeof info, "%s", "Hardware/GMT Time");
        const uint64_t nano = kvOSGetTimePTPNano();
        // Splits one nanosecond count into whole seconds and the rest: 1500000250 becomes 1 second
        // and 500000250 ns.
        kvOSGetEpochDateTimeString(nano / 1000000000u, date, clock, uint32_t(nano % 1000000000u), kEpochFlags);
        std::snprintf(time, sizeof time, "%s %s ", date, clock);
        break;
    }
    default:
        std::snprintf(info, sizeof info, "%s", "GMT Time");
        kvOSGetDateTimeString(date, clock, kNowFlags);
        std::snprintf(time, sizeof time, "%s %s ", date, clock);
        break;
    }
    clockInfoEdit->setText(QString::fromLatin1(info));
    clockTimeEdit->setText(QString::fromLatin1(time));
}
