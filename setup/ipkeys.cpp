#include "ipkeys.h"

#include <zivereraz.h>

#include <cstring>

namespace ipkeys {

namespace {

constexpr int kKeyPathBytes = 128;
constexpr uint32_t kTextBytes = 4096;

QByteArray keyPath(int channel)
{
    QByteArray path = channelIpKeyName(channel).toUtf8();
    path.truncate(kKeyPathBytes - 1);
    return path;
}

} // namespace

QString channelIpKeyName(int channel)
{
    return QString("HKX\\Internal%1\\IpConfig").arg(channel);
}

QString cfgValue(const char *name, bool text, int channel)
{
    const QByteArray path = keyPath(channel);
    if (text) {
        char buffer[kTextBytes] = {};
        uint32_t size = kTextBytes;
        kvCFGValueString(KVCFG_SHARED, path.constData(), name, buffer, &size, KVCFG_READ);
        buffer[kTextBytes - 1] = '\0';
        return QString::fromUtf8(buffer);
    }
    uint32_t value = 0;
    if (kvCFGValueDword(KVCFG_SHARED, path.constData(), name, &value, KVCFG_READ) != 0)
        value = 0;
    return QString::number(value);
}

void setCfgValue(const char *name, const QString &value, bool text, int channel)
{
    const QByteArray path = keyPath(channel);
    if (text) {
        QByteArray bytes = value.toUtf8();
        bytes.truncate(int(kTextBytes) - 1);
        uint32_t size = uint32_t(bytes.size()) + 1;
        kvCFGValueString(KVCFG_SHARED, path.constData(), name, bytes.data(), &size, KVCFG_WRITE);
        return;
    }
    uint32_t number = parseNumber(value);
    kvCFGValueDword(KVCFG_SHARED, path.constData(), name, &number, KVCFG_WRITE);
}

QByteArray flowKey(const char *family, int flow)
{
    return QByteArray(family) + QByteArray::number(flow);
}

uint32_t storeDword(const char *keyPath, const char *name, uint32_t missing)
{
    uint32_t value = missing;
    if (kvCFGValueDword(KVCFG_SHARED, keyPath, name, &value, KVCFG_READ) != 0)
        value = missing;
    return value;
}

void setStoreDword(const char *keyPath, const char *name, uint32_t value)
{
    kvCFGValueDword(KVCFG_SHARED, keyPath, name, &value, KVCFG_WRITE);
}

uint32_t storeDwordWithDefault(const char *keyPath, const char *name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    if (kvCFGValueDword(KVCFG_SHARED, keyPath, name, &value, KVCFG_READ) != 0) {
        value = defaultValue;
        setStoreDword(keyPath, name, value);
        saveStore();
    }
    return value;
}

void saveStore()
{
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
}

uint32_t parseNumber(const QString &text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 10);
    return ok ? uint32_t(value & 0xFFFFFFFFu) : 0;
}

} // namespace ipkeys
