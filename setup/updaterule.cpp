/*
 * Tells callers when the weekly update question is due, working from one stored day number, and
 * which answered addresses may be opened.
 */
#include "updaterule.h"

#include <QSettings>
#include <QUrl>

namespace {
const QString kLastUpdate = QStringLiteral("LastUpdateTime");
constexpr uint64_t kCheckEveryDays = 7;
} // namespace

UpdateStep updateCheckStep(QSettings &settings, uint64_t today)
{
    if (!settings.contains(kLastUpdate)) {
        settings.setValue(kLastUpdate, static_cast<qulonglong>(today));
        return UpdateStep::RecordOnly;
    }
    const uint64_t last = settings.value(kLastUpdate).toULongLong();
    // With day 1000 stored, 1006 is too soon and 1007 asks. TooSoon leaves the stored day alone,
    // so repeated early checks do not postpone the question.
    if (today < last + kCheckEveryDays)
        return UpdateStep::TooSoon;
    settings.setValue(kLastUpdate, static_cast<qulonglong>(today));
    return UpdateStep::Ask;
}

bool isDownloadAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}
