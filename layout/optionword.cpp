#include "optionword.h"

#include <QString>

#include <cmath>

namespace {

uint32_t wordOfText(const QString &raw)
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
    const qulonglong unsignedValue = text.toULongLong(&ok, 10);
    if (ok)
        return uint32_t(unsignedValue);
    const double real = text.toDouble(&ok);
    if (ok && std::isfinite(real) && std::fabs(real) < 1.8e19)
        return uint32_t(uint64_t(int64_t(real)));
    return 0;
}

} // namespace

uint32_t optionWord(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return 0;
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
        const double real = value.toDouble();
        if (!std::isfinite(real) || std::fabs(real) >= 1.8e19)
            return 0;
        return uint32_t(uint64_t(int64_t(real)));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return wordOfText(value.toString());
    default:
        return value.canConvert<QString>() ? wordOfText(value.toString()) : 0;
    }
}
