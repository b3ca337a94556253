// The board's use of FFmpeg: decoding a media file for the file input,
// converting a decoded still to the raster and recording playback. It lives
// in a module of its own ("felmar_media.so"), loaded on first use beside the
// library or program that holds the board, so that a process that opens no
// media file never loads FFmpeg and the hundred-odd libraries behind it.
//
// The module's objects are made and destroyed by the module's code (their
// destructors are virtual); the module is never unloaded.
#pragma once

#include "video/frame.h"

#include <dframe.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace felmar::media {

// Bumped whenever a class below changes: a module of another version is not used.
constexpr int kInterfaceVersion = 2;
constexpr const char *kModuleFile = "felmar_media.so";
// extern "C" Module *felmarMediaModule(int version): null for another version.
constexpr const char *kEntryPoint = "felmarMediaModule";

// What a reader hands on while it decodes. A picture is in the raster's
// format with no content id yet: the board gives it one.
class ReaderSink {
public:
    virtual void picture(double seconds, std::shared_ptr<Frame> frame) = 0;
    // `frames` samples of channels() interleaved channels, 48 kHz.
    virtual void audio(const int32_t *samples, size_t frames) = 0;

protected:
    ~ReaderSink() = default;
};

// A media file open for decoding into frames of the raster. One thread
// decodes; stop() may come from any thread.
class Reader {
public:
    virtual ~Reader() = default;
    virtual unsigned channels() const = 0;
    // A sound file: it plays over its cover (or a black picture).
    virtual bool audioOnly() const = 0;
    // A sound file's attached picture in the raster's format, or null.
    virtual std::shared_ptr<Frame> cover() = 0;
    // The file is open: from now on only stop() cuts a read short, no
    // opening deadline.
    virtual void opened() = 0;
    // A read that waits for its file gives up at once.
    virtual void stop() = 0;
    // Reads one packet and hands what it decodes to `sink`. False at the
    // end of the file or at damage, after the pictures still in the decoder
    // were handed on.
    virtual bool step(ReaderSink &sink) = 0;
    // Back to the start for the next loop (media time goes on).
    virtual void rewind() = 0;
};

// A playback recording: UYVY records of the raster encoded into a file.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void write(const DFRAME &record) = 0;
    virtual void close() = 0;
};

class Module {
public:
    // Null, with the reason in *why, when the file is missing or no regular
    // file, or holds neither decodable video nor audio. Waits at most about
    // 10 s for the file.
    virtual std::unique_ptr<Reader> openReader(const std::string &path, int width, int height,
                                               std::string *why) = 0;
    // Converts an 8-bit RGB picture (rows `stride` bytes apart) to a frame
    // of width x height; false when the conversion cannot be set up.
    virtual bool convertRgb(const uint8_t *rgb, int stride, int inWidth, int inHeight, int width, int height,
                            Frame *out) = 0;
    // Null (a log line naming the file and the reason) when the file cannot
    // be recorded to.
    virtual std::unique_ptr<Recorder> openRecorder(const std::string &path, int width, int height, int rateNum,
                                                   int rateDen) = 0;

protected:
    ~Module() = default;
};

// The module, loaded on the first call; null with the reason in *why (the
// module's name and the loader's message) when it cannot be loaded. A
// later call tries again.
Module *module(std::string *why);

// Where the module is looked for: empty (the default) for beside the
// library or program that holds the board or in ../lib from there, then the
// same from the running program's folder.
void setModuleFolder(const std::string &folder);

} // namespace felmar::media
