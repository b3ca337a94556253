/*
 * Turns caption and reference numbers into the short words a status cell shows, with fixed texts
 * where there is no mask to read or no known code.
 */
#include "statustexts.h"

QString captionChannelText(int value, int mask)
{
    // A mask of 0 or -1 counts as no mask and leaves the choice to value; otherwise value is
    // ignored, so 0x1005 gives "608 CC 1 3 708 CC".
    if (mask != 0 && mask != -1) {
        QString text;
        if (mask & 0xF)
            text += QLatin1String("608 CC ");
        static const char *const kChannels[] = {"1 ", "2 ", "3 ", "4 "};
        for (int k = 0; k < 4; ++k)
            if (mask & (1 << k))
                text += QLatin1String(kChannels[k]);
        if (mask & 0x1000)
            text += QLatin1String("708 CC");
        return text;
    }
    return value == 1 ? QStringLiteral("<unknown>") : QStringLiteral("N/A");
}

QString referenceText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("NONE");
    case 2: return QStringLiteral("EXT");
    case 4: return QStringLiteral("IN");
    case 8: return QStringLiteral("CVBS");
    case 16: return QStringLiteral("SVID");
    case 32: return QStringLiteral("Y");
    case 64: return QStringLiteral("SDI");
    case 128: return QStringLiteral("HDMI");
    case 256: return QStringLiteral("PTP");
    case 512: return QStringLiteral("PCR");
    default: return QStringLiteral("???");
    }
}
