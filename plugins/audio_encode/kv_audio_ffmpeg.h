/*
 * FFmpeg as the plug-ins use it: named, not linked. The functions are looked
 * up in the loading process (which links libavcodec) the first time a codec
 * is wanted, and kept in one table for the life of the process. A process
 * without them, or with a libavcodec/libavutil of another major version than
 * the headers we were built with, gets no table, and the wrapper behaves as
 * it does with gfHaveFFMpeg cleared.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace kvaudio {

struct FFmpegApi {
    unsigned (*avcodec_version)(void);
    unsigned (*avutil_version)(void);
    const AVCodec *(*avcodec_find_decoder)(enum AVCodecID);
    const AVCodec *(*avcodec_find_encoder)(enum AVCodecID);
    AVCodecContext *(*avcodec_alloc_context3)(const AVCodec *);
    int (*avcodec_open2)(AVCodecContext *, const AVCodec *, AVDictionary **);
    void (*avcodec_free_context)(AVCodecContext **);
    int (*avcodec_send_packet)(AVCodecContext *, const AVPacket *);
    int (*avcodec_receive_frame)(AVCodecContext *, AVFrame *);
    int (*avcodec_send_frame)(AVCodecContext *, const AVFrame *);
    int (*avcodec_receive_packet)(AVCodecContext *, AVPacket *);
    void (*avcodec_flush_buffers)(AVCodecContext *);
    AVPacket *(*av_packet_alloc)(void);
    void (*av_packet_free)(AVPacket **);
    void (*av_packet_unref)(AVPacket *);
    AVFrame *(*av_frame_alloc)(void);
    void (*av_frame_free)(AVFrame **);
    void (*av_frame_unref)(AVFrame *);
    int (*av_frame_get_buffer)(AVFrame *, int);
    int (*av_frame_make_writable)(AVFrame *);
    void *(*av_mallocz)(size_t);
    void (*av_freep)(void *);
    int (*av_strerror)(int, char *, size_t);
    void (*av_channel_layout_default)(AVChannelLayout *, int);
};

// The table, or NULL when the process does not provide FFmpeg. Thread-safe;
// looked up once.
const FFmpegApi *ffmpeg();

// True when gfHaveFFMpeg is set and the table is there.
bool ffmpegUsable();

} // namespace kvaudio
