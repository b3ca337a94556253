/*
 * Reads and writes the channels' IP keys in the shared configuration store, and parses the numbers
 * they are set from. Each channel function builds its path through keyPath, so all of them meet
 * the same key. Number reads count as successful when the store call returns 0. Writes stay
 * unsaved until saveStore runs; only storeDwordWithDefault calls it itself. takeSnapshot and
 * restoreSnapshot bracket a set of edits that may have to be undone.
 */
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
        // The zeroed buffer makes a read that writes nothing come back as "", and the last byte
        // forced to zero below ends the text even if the call fills the buffer.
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
        // The size passed includes the closing zero byte: "eth0" is written with size 5.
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
        // Storing the default lets the next read find it, so the save is not repeated on each
        // call.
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
    // 4294967297 becomes 1; a text beyond 64 bits fails to parse and gives 0.
    return ok ? uint32_t(value & 0xFFFFFFFFu) : 0;
}

bool parseBounded(const QString &text, uint32_t max, uint32_t *value)
{
    const QString trimmed = text.trimmed();
    // The digit test turns away a sign such as in "+5" before the conversion; *value stays
    // untouched on every refusal.
    if (trimmed.isEmpty() || !trimmed.at(0).isDigit())
        return false;
    bool ok = false;
    const qulonglong number = trimmed.toULongLong(&ok, 10);
    if (!ok || number > max)
        return false;
    *value = uint32_t(number);
    return true;
}

uint32_t maxOfKey(const char *name)
{
    // The match is case-sensitive, so callers must pass the key's own spelling:
    // "transmitsourceport" would get the 32-bit limit.
    return QByteArray(name).contains("Port") ? 65535u : 0xFFFFFFFFu;
}

Snapshot takeSnapshot(int channel)
{
    Snapshot snapshot;
    snapshot.channel = channel;
    const QByteArray path = keyPath(channel);
    char name[KVCFG_NAME_BYTES] = {};
    char cursor[KVCFG_NAME_BYTES] = {};
    int type = 0;
    while (kvCFGGetNext(KVCFG_SHARED, path.constData(), name, cursor, &type) == 0) {
        Snapshot::Value value;
        value.name = name;
        if (type == KVCFG_TYPE_STRING) {
            value.text = true;
            value.string = cfgValue(name, true, channel).toUtf8();
        } else if (type == KVCFG_TYPE_DWORD) {
            value.number = parseNumber(cfgValue(name, false, channel));
        } else {
            continue; // no sub-keys under a channel's path
        }
        snapshot.values.append(value);
    }
    return snapshot;
}

void restoreSnapshot(const Snapshot &snapshot)
{
    const QByteArray path = keyPath(snapshot.channel);
    // Names are collected before any value is deleted, so the enumeration does not run over a path
    // that is changing.
    QList<QByteArray> now;
    char name[KVCFG_NAME_BYTES] = {};
    char cursor[KVCFG_NAME_BYTES] = {};
    int type = 0;
    while (kvCFGGetNext(KVCFG_SHARED, path.constData(), name, cursor, &type) == 0)
        if (type != KVCFG_TYPE_KEY)
            now.append(name);
    for (const QByteArray &added : now) {
        bool kept = false;
        for (const Snapshot::Value &v : snapshot.values)
            kept = kept || v.name == added;
        if (!kept)
            kvCFGDeleteValue(KVCFG_SHARED, path.constData(), added.constData());
    }
    for (const Snapshot::Value &v : snapshot.values) {
        if (v.text) {
            // The write call is given a non-const pointer, so it gets a copy and the snapshot
            // stays as it was.
            QByteArray bytes = v.string;
            kvCFGValueString(KVCFG_SHARED, path.constData(), v.name.constData(), bytes.data(), nullptr, KVCFG_WRITE);
        } else {
            uint32_t number = v.number;
            kvCFGValueDword(KVCFG_SHARED, path.constData(), v.name.constData(), &number, KVCFG_WRITE);
        }
    }
}

} // namespace ipkeys
