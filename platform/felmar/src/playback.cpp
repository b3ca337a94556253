#include "playback.h"

#include "felmar.h"
#include "simstate.h"

#include <zivereraz.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace felmar::playback {

namespace {

constexpr std::chrono::seconds kFreeWait{1};
constexpr uint32_t kMaxOut = 16;
constexpr int kMaxSide = 8192;
const char *const kKey = "HKX\\Simulator";
const char *const kValue = "PlaybackFile";
constexpr uint32_t kPathBytes = 1024;

struct Rate {
    int num, den;
};

// The rate code is the format's low byte.
Rate rateOf(uint32_t format)
{
    switch (format & 0xFF) {
    case 0x19: return {25, 1};
    case 0x32: return {50, 1};
    case 0x3B: return {60000, 1001};
    default: return {30000, 1001};
    }
}

std::string recordingPath()
{
    char path[kPathBytes] = {};
    uint32_t size = kPathBytes;
    if (kvCFGValueString(KVCFG_SHARED, kKey, kValue, path, &size, KVCFG_READ) != 0)
        return std::string();
    path[kPathBytes - 1] = 0;
    return path;
}

// One recording: the container, its encoder and the UYVY converter.
class Recorder
{
public:
    ~Recorder() { close(); }

    bool open(const std::string &path, int width, int height, Rate rate)
    {
        if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, path.c_str()) < 0 || !m_format)
            return fail(path, "no container for this name");
        const AVCodec *codec = avcodec_find_encoder(m_format->oformat->video_codec);
        if (!codec)
            return fail(path, "no encoder");
        m_stream = avformat_new_stream(m_format, nullptr);
        m_codec = avcodec_alloc_context3(codec);
        if (!m_stream || !m_codec)
            return fail(path, "out of memory");
        m_codec->width = width;
        m_codec->height = height;
        m_codec->time_base = AVRational{rate.den, rate.num};
        m_codec->framerate = AVRational{rate.num, rate.den};
        m_codec->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        m_codec->gop_size = 25;
        m_codec->thread_count = 0;
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set(m_codec->priv_data, "tune", "zerolatency", 0);
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return fail(path, "encoder refused the format");
        avcodec_parameters_from_context(m_stream->codecpar, m_codec);
        m_stream->time_base = m_codec->time_base;
        m_stream->avg_frame_rate = m_codec->framerate;
        if (!(m_format->oformat->flags & AVFMT_NOFILE) &&
            avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return fail(path, "cannot create the file");
        if (avformat_write_header(m_format, nullptr) < 0)
            return fail(path, "cannot write the header");
        m_headerWritten = true;
        m_scaler = sws_getContext(width, height, AV_PIX_FMT_UYVY422, width, height, m_codec->pix_fmt,
                                  SWS_POINT, nullptr, nullptr, nullptr);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_scaler || !m_frame || !m_packet)
            return fail(path, "out of memory");
        m_frame->format = m_codec->pix_fmt;
        m_frame->width = width;
        m_frame->height = height;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return fail(path, "out of memory");
        return true;
    }

    void write(const DFRAME &record)
    {
        if (!m_headerWritten || record.dataSize < uint32_t(m_codec->width * m_codec->height * 2))
            return;
        if (av_frame_make_writable(m_frame) < 0)
            return;
        const uint8_t *src[1] = {record.buffer};
        const int srcStride[1] = {m_codec->width * 2};
        sws_scale(m_scaler, src, srcStride, 0, m_codec->height, m_frame->data, m_frame->linesize);
        m_frame->pts = record.frame;
        if (m_lastPts >= 0 && m_frame->pts <= m_lastPts)
            return; // a timestamp may not repeat
        m_lastPts = m_frame->pts;
        encode(m_frame);
    }

    void close()
    {
        if (m_headerWritten) {
            encode(nullptr);
            av_write_trailer(m_format);
            m_headerWritten = false;
        }
        if (m_format && !(m_format->oformat->flags & AVFMT_NOFILE) && m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
        avcodec_free_context(&m_codec);
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

private:
    bool fail(const std::string &path, const char *why)
    {
        ErrOut("Simulator: cannot record playback to %s: %s ", path.c_str(), why);
        close();
        return false;
    }

    void encode(AVFrame *frame)
    {
        if (avcodec_send_frame(m_codec, frame) < 0)
            return;
        while (avcodec_receive_packet(m_codec, m_packet) == 0) {
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            av_interleaved_write_frame(m_format, m_packet);
        }
    }

    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_headerWritten = false;
    int64_t m_lastPts = -1;
};

} // namespace

Player::Player() = default;

Player::~Player()
{
    stop();
    for (DFRAME *frame : m_out)
        release(frame);
}

void Player::release(DFRAME *frame)
{
    std::free(frame->buffer);
    std::free(frame);
}

void Player::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_playing = false;
    }
    m_wake.notify_all();
    m_freed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
}

int64_t Player::setMode(MEDIACMD &cmd)
{
    switch (cmd.command) {
    case MCMD_SET_VALUE:
        if (cmd.valueId == MCV_SIGNAL_FORMAT) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_format = static_cast<uint32_t>(cmd.value);
        }
        return MEDIACMD_BYTES;
    case MCMD_PLAY: {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_playing || m_width <= 0 || m_height <= 0)
            return m_playing ? MEDIACMD_BYTES : -1;
        m_playing = true;
        m_thread = std::thread([this] { run(); });
        return MEDIACMD_BYTES;
    }
    case MCMD_CLOSE:
    case MCMD_STOP:
        return MEDIACMD_BYTES;
    default:
        return -1;
    }
}

int Player::setInfo(const HKXVIDEO &video)
{
    const int height = video.height < 0 ? -video.height : video.height;
    if (video.width <= 0 || video.width > kMaxSide || height <= 0 || height > kMaxSide)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_width = video.width;
    m_height = height;
    return 0;
}

int Player::getFrame(DFRAME **frame, uint32_t bytes)
{
    if (!frame)
        return -1;
    *frame = nullptr;
    std::unique_lock<std::mutex> lock(m_lock);
    // As a board does, a full set of playback buffers makes the caller wait
    // for the encoder to free one.
    m_freed.wait_for(lock, kFreeWait, [this] { return !m_playing || m_out.size() < kMaxOut; });
    const uint32_t need = uint32_t(m_width) * uint32_t(m_height) * 2;
    if (!m_playing || need == 0 || m_out.size() >= kMaxOut)
        return -1;
    auto *record = static_cast<DFRAME *>(std::calloc(1, sizeof(DFRAME)));
    auto *buffer = static_cast<uint8_t *>(std::malloc(std::max(need, bytes)));
    if (!record || !buffer) {
        std::free(record);
        std::free(buffer);
        return -1;
    }
    record->size = DFRAME_SHORT_BYTES;
    record->buffer = buffer;
    record->bufferSize = std::max(need, bytes);
    m_out.insert(record);
    *frame = record;
    return 0;
}

int Player::putFrame(DFRAME *frame)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!frame || m_out.count(frame) == 0)
            return -1;
        if (!m_playing)
            return -1;
        m_queue.push_back(frame);
    }
    m_wake.notify_one();
    return 0;
}

void Player::run()
{
    // Named so that its CPU shows apart from the program's other threads.
    pthread_setname_np(pthread_self(), "felmarPlayback");
    const std::string path = recordingPath();
    int width, height;
    uint32_t format;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        width = m_width;
        height = m_height;
        format = m_format;
    }
    Recorder recorder;
    const bool recording = !path.empty() && recorder.open(path, width, height, rateOf(format));
    for (;;) {
        DFRAME *frame = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                break;
            frame = m_queue.front();
            m_queue.pop_front();
        }
        if (recording)
            recorder.write(*frame);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_out.erase(frame);
            release(frame);
        }
        m_freed.notify_one();
    }
    recorder.close();
}

} // namespace felmar::playback
