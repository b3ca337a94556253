#include "filenamecodec.h"

#include <QTextCodec>

namespace {

// A byte that is no part of valid UTF-8 is kept as this private-use
// character plus the byte (only bytes of 0x80 and above can be invalid).
// Not a lone surrogate: the toolkit's pattern matching refuses a text that
// is not valid UTF-16, and a file dialog's filter would hide the name. The
// characters of the range itself, rare in a name, are read as their bytes
// escaped one by one, so that every name still encodes back to its bytes.
constexpr ushort kEscapeBase = 0xF700;
constexpr ushort kEscapeFirst = 0xF780;
constexpr ushort kEscapeLast = 0xF7FF;
constexpr char kUnencodable = '?';
// The registered number of UTF-8 (IANA MIBenum).
constexpr int kUtf8Mib = 106;

// The length of the UTF-8 sequence a lead byte opens, 0 for a byte that
// opens none (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
int sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether the second byte is allowed after the lead: this rules out
// overlong forms, the surrogates' own codes and code points past U+10FFFF.
bool secondByteFits(uchar lead, uchar second)
{
    if ((second & 0xC0) != 0x80)
        return false;
    switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second <= 0x9F;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second <= 0x8F;
    default: return true;
    }
}

// The code point of the valid sequence of `length` bytes at `in`, or -1
// when the bytes there are not one (available: the bytes left).
int decodeSequence(const uchar *in, int available, int length)
{
    if (length == 0 || length > available)
        return -1;
    if (length == 1)
        return in[0];
    if (!secondByteFits(in[0], in[1]))
        return -1;
    int code = in[0] & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((in[k] & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (in[k] & 0x3F);
    }
    return code;
}

// Whether the bytes at `in` could still become a valid sequence once more
// bytes come (a chunk of a stream cut inside a character).
bool validPrefix(const uchar *in, int available)
{
    const int length = sequenceLength(in[0]);
    if (length <= available || length == 0)
        return false;
    if (available >= 2 && !secondByteFits(in[0], in[1]))
        return false;
    for (int k = 2; k < available; ++k)
        if ((in[k] & 0xC0) != 0x80)
            return false;
    return true;
}

class FileNameCodec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 (file names kept)"); }
    QList<QByteArray> aliases() const override { return {}; }
    // No registered number: the codec is reached as the locale's only.
    int mibEnum() const override { return -4101; }

protected:
    QString convertToUnicode(const char *chars, int length, ConverterState *state) const override
    {
        // Bytes of a character cut at the end of the last chunk come first.
        QByteArray held;
        if (state && state->remainingChars > 0) {
            for (int k = 0; k < state->remainingChars; ++k)
                held += char(state->state_data[k]);
            state->remainingChars = 0;
        }
        const QByteArray joined =
            held.isEmpty() ? QByteArray::fromRawData(chars, length) : held + QByteArray(chars, length);
        const auto *in = reinterpret_cast<const uchar *>(joined.constData());
        const int size = joined.size();
        QString out;
        out.reserve(size);
        int at = 0;
        while (at < size) {
            const int length = sequenceLength(in[at]);
            const int code = decodeSequence(in + at, size - at, length);
            if (code >= 0 && !(code >= kEscapeFirst && code <= kEscapeLast)) {
                if (code >= 0x10000) {
                    out += QChar(QChar::highSurrogate(uint(code)));
                    out += QChar(QChar::lowSurrogate(uint(code)));
                } else {
                    out += QChar(ushort(code));
                }
                at += length;
                continue;
            }
            if (state && !(state->flags & QTextCodec::ConvertInvalidToNull) && validPrefix(in + at, size - at)) {
                state->remainingChars = size - at;
                for (int k = 0; k < state->remainingChars; ++k)
                    state->state_data[k] = in[at + k];
                break;
            }
            out += QChar(ushort(kEscapeBase + in[at]));
            ++at;
        }
        return out;
    }

    QByteArray convertFromUnicode(const QChar *chars, int length, ConverterState *state) const override
    {
        QByteArray out;
        out.reserve(length * 3);
        // A high surrogate that ended the last chunk waits for its partner.
        ushort pendingHigh = 0;
        if (state && state->remainingChars > 0) {
            pendingHigh = ushort(state->state_data[0]);
            state->remainingChars = 0;
        }
        const auto put = [&out](uint code) {
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | (code >> 18));
                out += char(0x80 | ((code >> 12) & 0x3F));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        };
        int invalid = 0;
        for (int k = 0; k < length; ++k) {
            const ushort unit = chars[k].unicode();
            if (pendingHigh) {
                const ushort high = pendingHigh;
                pendingHigh = 0;
                if (QChar::isLowSurrogate(unit)) {
                    put(QChar::surrogateToUcs4(high, unit));
                    continue;
                }
                out += kUnencodable;
                ++invalid;
            }
            if (QChar::isHighSurrogate(unit)) {
                pendingHigh = unit;
            } else if (unit >= kEscapeFirst && unit <= kEscapeLast) {
                out += char(unit - kEscapeBase);
            } else if (QChar::isLowSurrogate(unit)) {
                out += kUnencodable;
                ++invalid;
            } else {
                put(unit);
            }
        }
        if (pendingHigh) {
            if (state) {
                state->remainingChars = 1;
                state->state_data[0] = pendingHigh;
            } else {
                out += kUnencodable;
                ++invalid;
            }
        }
        if (state)
            state->invalidChars += invalid;
        return out;
    }
};

} // namespace

QTextCodec *installFileNameCodec()
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    if (locale && locale->mibEnum() == kUtf8Mib) {
        // The toolkit keeps its codecs for the life of the process.
        static FileNameCodec *codec = new FileNameCodec;
        QTextCodec::setCodecForLocale(codec);
    }
    return QTextCodec::codecForLocale();
}
