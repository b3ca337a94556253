/*
 * Carries the choices for one output to QUIStreamOutput::open as plain values, with defaults that
 * describe 1920x1080 video.
 */
#pragma once

// The UI stream's frame sizes, rates and output configuration.

#include <QString>

enum UIStreamResolution { UIStream720p = 0, UIStream1080p = 1, UIStream2160p = 2 };
enum UIStreamFrameRate { UIStream2997 = 0, UIStream25 = 1, UIStream5994 = 2, UIStream50 = 3 };

struct UIStreamOutputConfig {
    int type = 0;
    int width = 1920;
    int height = 1080;
    // Rate as a fraction, rateNum / rateDen: 30000 / 1001 is about 29.97 frames per second, which
    // no integer could hold.
    int rateNum = 30000;
    int rateDen = 1001;
    int avHalChannel = 0;
    int avHalFlags = 0;
    QString destAddress;
    int destPort = 5004;
    QString sourceAddress;
    int sourcePort = 0;
    QString interfaceAddress;
    QString streamName;
    int protocol = 0;
    QString filePath;
    int fileType = 222;
};
