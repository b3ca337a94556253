/*
 * Reads the stream settings by key and builds the capture's configuration from them. The stored
 * resolution and rate numbers are turned into a frame size and a rate fraction, and are also
 * returned as enum values beside the configuration.
 */
#include "uistreamconfig.h"

#include <QSettings>

namespace {

struct Size {
    int width, height;
};
struct Rate {
    int num, den;
};

Size frameSize(int resolution)
{
    switch (resolution) {
    case UIStream720p: return {1280, 720};
    case UIStream2160p: return {3840, 2160};
    // A number without a case gets 1920 by 1080, so the size is never zero.
    default: return {1920, 1080};
    }
}

Rate frameRate(int rate)
{
    // Rates are fractions because 60000/1001, about 59.94, has no exact decimal form; other
    // numbers get 30000/1001, about 29.97.
    switch (rate) {
    case UIStream25: return {25, 1};
    case UIStream5994: return {60000, 1001};
    case UIStream50: return {50, 1};
    default: return {30000, 1001};
    }
}

} // namespace

// The destination and the file path default to empty: a stream goes nowhere
// until the user names where.
UIStreamSettings readUIStreamSettings(QSettings &s)
{
    // The default applies to a missing key only: a stored text that is not a number makes toInt
    // return 0.
    const int resolution = s.value(QStringLiteral("UIStreamResolution"), 1).toInt();
    const int rate = s.value(QStringLiteral("UIStreamFrameRate"), 0).toInt();
    UIStreamOutputConfig c;
    c.type = s.value(QStringLiteral("UIStreamType"), 2).toInt();
    c.width = frameSize(resolution).width;
    c.height = frameSize(resolution).height;
    c.rateNum = frameRate(rate).num;
    c.rateDen = frameRate(rate).den;
    c.avHalChannel = s.value(QStringLiteral("UIStreamAvHalChannel"), 0).toInt();
    c.avHalFlags = s.value(QStringLiteral("UIStreamAvHalFlags"), 0).toInt();
    c.destAddress = s.value(QStringLiteral("UIStreamDestAddress"), QString()).toString();
    c.destPort = s.value(QStringLiteral("UIStreamDestPort"), 5004).toInt();
    c.sourceAddress = s.value(QStringLiteral("UIStreamSourceAddress"), QString()).toString();
    c.sourcePort = s.value(QStringLiteral("UIStreamSourcePort"), 0).toInt();
    c.interfaceAddress = s.value(QStringLiteral("UIStreamInterfaceAddress"), QString()).toString();
    c.streamName = s.value(QStringLiteral("UIStreamStreamName"), QString()).toString();
    c.protocol = s.value(QStringLiteral("UIStreamProtocol"), 0).toInt();
    c.filePath = s.value(QStringLiteral("UIStreamFilePath"), QString()).toString();
    c.fileType = s.value(QStringLiteral("UIStreamFileType"), 222).toInt();
    // The enums carry the stored numbers as they are, even where the size or rate came from a
    // fallback.
    return {UIStreamResolution(resolution), UIStreamFrameRate(rate), c};
}
