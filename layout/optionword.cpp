/*
 * Reduces a stored setting, whatever variant type it arrives in, to a 32-bit word. optionWord
 * picks the path from the variant's type: integers are cast, reals pass through wordOfReal, and
 * text goes to wordOfText, which tries whole numbers before falling back to the real path. A real
 * that wordOfReal refuses ends in outOfRange, which logs a line and hands back the caller's
 * fallback.
 */
#include "optionword.h"

#include <zivereraz.h>

#include <QString>

#include <cmath>
#include <optional>

namespace {

// The word of a real number, or nothing when it lies beyond what a 64-bit
// integer (signed below zero, unsigned above) holds: converting such a value
// is undefined, so a hand-edited settings file must not reach the cast.
std::optional<uint32_t> wordOfReal(double real)
{
    constexpr double kLowest = -9223372036854775808.0; // -2^63
    constexpr double kBeyond = 18446744073709551616.0; // 2^64
    // The bounds are uneven on purpose: -2^63 itself fits the signed type, while 2^64 is one past
    // the largest unsigned value.
    if (!std::isfinite(real) || real < kLowest || real >= kBeyond)
        return std::nullopt;
    // Casting a real of -1 or less straight to unsigned is undefined, so it goes through the
    // signed type: -1.5 becomes -1 and then 0xFFFFFFFF.
    if (real < 0)
        return uint32_t(uint64_t(int64_t(real)));
    return uint32_t(uint64_t(real));
}

uint32_t outOfRange(const QString &text, uint32_t fallback)
{
    const QByteArray line = QStringLiteral("stored option value %1 is out of range; the default %2 is used")
                                .arg(text.left(40)).arg(fallback).toUtf8();
    ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", line.constData());
    return fallback;
}

uint32_t wordOfText(const QString &raw, uint32_t fallback)
{
    const QString text = raw.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    const qlonglong signedValue = text.toLongLong(&ok, 10);
    if (ok)
        return uint32_t(uint64_t(signedValue));
    // Takes text above the signed range: 18446744073709551615 fails the signed parse, fits here
    // and gives 0xFFFFFFFF.
    const qulonglong unsignedValue = text.toULongLong(&ok, 10);
    if (ok)
        return uint32_t(unsignedValue);
    const double real = text.toDouble(&ok);
    // Text that is no number, empty text included, gives the fallback without a log line.
    if (!ok)
        return fallback;
    const std::optional<uint32_t> word = wordOfReal(real);
    return word ? *word : outOfRange(text, fallback);
}

} // namespace

uint32_t optionWord(const QVariant &value, uint32_t fallback)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return fallback;
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return uint32_t(value.toInt());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toUInt();
    case QMetaType::LongLong:
    case QMetaType::Long:
        return uint32_t(uint64_t(value.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return uint32_t(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const std::optional<uint32_t> word = wordOfReal(value.toDouble());
        return word ? *word : outOfRange(value.toString(), fallback);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return wordOfText(value.toString(), fallback);
    default:
        return value.canConvert<QString>() ? wordOfText(value.toString(), fallback) : fallback;
    }
}
