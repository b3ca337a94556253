// Sidecar audio of WebP clips: one mono AAC file in ADTS framing per audio
// channel, "audio-1.aac" to "audio-64.aac" in the clip's folder.
//
// CWebPAudioTrack reads one file by sample position: it indexes the ADTS
// frames once, decodes forward through KV_Audio_Decode and starts over one
// frame before the wanted one on a seek, so that the first frame decoded
// after a seek has the frame it overlaps with. Positions are those of the
// decoded stream as any AAC decoder gives it: the encoder's priming samples
// at the start are kept, since an ADTS file does not record how many there
// are. CWebPAudioSet hands the tracks out as interleaved stereo pairs;
// CWebPAudioWriter encodes the channels of a clip being written and flushes
// every encoder at close, so no sample given to it is lost.
//
// One thread uses an object at a time.
#ifndef WEBPAUDIO_H
#define WEBPAUDIO_H

#include "webpfile.h"
#include "kvxwindow.h"

#include <kv_audio_encode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kWebPMaxSidecarTracks = 64;

class CWebPAudioTrack
{
public:
    uint32_t Open(const char *path);
    uint32_t Close();
    // count samples from position into samples; what the track cannot give
    // (past its end, after a failed decode) is silence.
    uint32_t Read(uint64_t position, uint32_t count, short *samples, uint32_t *samplesOut);

    uint64_t totalSamples() const { return m_totalSamples; }
    uint32_t sampleRate() const { return m_sampleRate; }
    const std::string &path() const { return m_path; }

private:
    struct AdtsFrame {
        uint64_t offset;
        uint32_t length;
        uint32_t samples;
        uint64_t start; // first sample of the frame in the track
    };

    uint32_t m_buildIndex();
    uint32_t m_seek(uint64_t position);
    void m_decodeUntil(uint64_t end);

    std::string m_path;
    WebPFile m_file;
    uint64_t m_fileSize = 0;
    std::vector<AdtsFrame> m_frames;
    uint32_t m_sampleRate = 48000;
    uint32_t m_profile = 0;
    uint64_t m_totalSamples = 0;
    uint32_t m_nextFrame = 0;
    uint64_t m_decoderBase = 0;   // track position of the decoder's position 0
    uint64_t m_bufferedStart = 0; // first sample the decoder still holds
    uint64_t m_decodedEnd = 0;    // end of the samples decoded so far
    bool m_mustSeek = true;
    std::vector<uint8_t> m_frameBuffer;
    std::unique_ptr<KV_Audio_Decode> m_decoder;
    bool m_open = false;
};

class CWebPAudioSet
{
public:
    uint32_t OpenRead(const char *clipPath);
    uint32_t ReadPair(uint32_t pair, uint64_t position, uint32_t count, short *interleaved,
                      uint32_t *bytesOut);
    const char *TrackPath(uint32_t slot) const;
    uint32_t Close();

    uint32_t trackCount() const { return m_count; }
    uint32_t sampleRate() const { return m_sampleRate; }
    uint64_t lengthSamples() const { return m_length; }

private:
    std::unique_ptr<CWebPAudioTrack> m_tracks[kWebPMaxSidecarTracks];
    uint32_t m_count = 0;
    uint32_t m_sampleRate = 48000;
    uint64_t m_length = 0;
};

class CWebPAudioWriter
{
public:
    ~CWebPAudioWriter() { Close(); }

    uint32_t Open(const char *clipPath, uint32_t channels, uint32_t sampleRate);
    uint32_t WritePair(uint32_t pair, const short *interleaved, uint32_t count);
    const char *TrackPath(uint32_t track) const;
    // Flushes every encoder into its file, then closes; the first write
    // error, else 0.
    uint32_t Close();

    uint32_t trackCount() const { return m_count; }

private:
    struct Track {
        std::string path;
        WebPFile file;
        std::unique_ptr<KV_Audio_Encode> encoder;
    };

    uint32_t m_writeTrack(uint32_t track, const short *mono, uint32_t count);
    uint32_t m_drain(Track &track, uint8_t *in, uint32_t inSize);

    std::unique_ptr<Track> m_tracks[kWebPMaxSidecarTracks];
    uint32_t m_count = 0;
    uint32_t m_sampleRate = 48000;
    std::vector<short> m_scratch;
    std::vector<uint8_t> m_output;
};

#endif
