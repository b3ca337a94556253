#pragma once

// Delivers the UI stream's frames to one destination: a playback channel of
// the board layer (UYVY), an IP video sender (BGRA) or a media file. It
// builds the format records from the stream's configuration, opens the
// destination, writes each frame and closes it, and keeps the last error.
//
// Not thread-safe: the worker opens it before its thread starts, writes
// from that thread only and closes it after the thread has ended.

#include "uistreamtypes.h"

#include <dframe.h>
#include <hkxrecords.h>
#include <mediacmd.h>

#include <QString>

#include <cstdint>

class QUIStreamOutput
{
public:
    enum Kind { BoardPlayback = 0, IpSender = 1, MediaFile = 2 };

    QUIStreamOutput();
    ~QUIStreamOutput();
    QUIStreamOutput(const QUIStreamOutput &) = delete;
    QUIStreamOutput &operator=(const QUIStreamOutput &) = delete;

    bool open(const UIStreamOutputConfig &config);
    // pixels: 32-bit ARGB (bytes B, G, R, A), width * 4 bytes per line.
    bool writeFrame(const uint8_t *pixels, int width, int height, qint64 frameNumber);
    void close();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_lastError; }

    // The board's signal format code of a frame size and rate.
    static uint32_t signalFormat(int height, int rateNum, int rateDen);
    // The video record a media file of the type is given: the stream's
    // record with the file type's row order and, for type 222, its codec.
    static HKXVIDEO fileVideoRecord(const HKXVIDEO &video, int fileType);
    const HKXSYSTEM &systemRecord() const { return m_system; }
    const HKXVIDEO &videoRecord() const { return m_video; }

private:
    void setupHKXStructures();
    bool openAvHAL();
    bool openKvNetIO();
    bool openMediaFile();
    bool writeAvHAL(const uint8_t *pixels, int width, int height, qint64 frameNumber);
    bool writeKvNetIO(const uint8_t *pixels, int width, int height, qint64 frameNumber);
    bool writeMediaFile(const uint8_t *pixels, int width, int height, qint64 frameNumber);
    void closeAvHAL();
    void closeKvNetIO();
    void closeMediaFile();
    void fillOwnFrame(const uint8_t *pixels, int width, int height, qint64 frameNumber);
    bool fail(const QString &text);

    int m_kind = BoardPlayback;
    bool m_open = false;
    QString m_lastError;
    HKXSYSTEM m_system{};
    HKXVIDEO m_video{};
    uint64_t m_channel = 0;
    void *m_sender = nullptr;
    void *m_file = nullptr;
    DFRAME m_frame{};
    UIStreamOutputConfig m_config;
};
