#pragma once

// The IP configuration keys of an I/O channel in the configuration store:
// one key path per channel, read and written as numbers or texts.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace ipkeys {

// "HKX\Internal%1\IpConfig" for the channel.
QString channelIpKeyName(int channel);

// The value of the channel's key: a text as stored (at most 4095 bytes), a
// number as unsigned decimal text; missing values read as "" and "0".
QString cfgValue(const char *name, bool text, int channel);

// Writes one value (not saved). A number text that does not parse as an
// unsigned decimal number is written as 0; a larger one keeps its low 32 bits.
void setCfgValue(const char *name, const QString &value, bool text, int channel);

// A per-flow key name: the family followed by the flow number (0 to 7).
QByteArray flowKey(const char *family, int flow);

// Reads or writes a 32-bit value outside the channel keys (shared tree).
uint32_t storeDword(const char *keyPath, const char *name, uint32_t missing);
void setStoreDword(const char *keyPath, const char *name, uint32_t value);
// Reads a number, writing the default back (and saving) when it is missing.
uint32_t storeDwordWithDefault(const char *keyPath, const char *name, uint32_t defaultValue);
void saveStore();

// Unsigned decimal text to its low 32 bits; 0 for anything else.
uint32_t parseNumber(const QString &text);

// Unsigned decimal text of at most `max`; false for anything else (no
// number, a sign, a larger number).
bool parseBounded(const QString &text, uint32_t max, uint32_t *value);

// The largest value a number key takes: a port 65535, any other 2^32 - 1.
uint32_t maxOfKey(const char *name);

// Every value of a channel's key path as it is now, to put back later.
struct Snapshot {
    struct Value {
        QByteArray name;
        bool text = false;
        QByteArray string;
        uint32_t number = 0;
    };
    int channel = 0;
    QList<Value> values;
};
Snapshot takeSnapshot(int channel);
// Puts the snapshot's values back and removes the values added since.
void restoreSnapshot(const Snapshot &snapshot);

} // namespace ipkeys
