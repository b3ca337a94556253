/*
 * Converts 32-bit values between numbers and the texts shown in list cells and edit lines.
 */
#include "valuetext.h"

namespace {
const int kHexDigits = 8;
const QChar kHexFill = QLatin1Char('0');
}

QString dwordListText(quint32 value)
{
    return QStringLiteral("(0x%1)\t%2").arg(value, kHexDigits, 16, kHexFill).arg(value);
}

QString dwordEditText(quint32 value, bool hex)
{
    if (hex)
        return QStringLiteral("0x%1").arg(value, kHexDigits, 16, kHexFill);
    return QString::number(value);
}

std::optional<quint32> parseDwordText(const QString &text, bool hex)
{
    bool ok = false;
    // toUInt fails on an empty rest, so a bare "0x" gives nothing.
    const uint value = hex ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
