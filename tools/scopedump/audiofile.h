// The audio of a media file, decoded with FFmpeg's libraries and converted
// to 48 kHz interleaved 32-bit samples in the file's channel order, at most
// 16 channels (further channels are dropped). Audio only, read once from
// start to end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioFile {
public:
    AudioFile();
    ~AudioFile();
    AudioFile(const AudioFile &) = delete;
    AudioFile &operator=(const AudioFile &) = delete;

    // False, with the reason in error(), when the file has no decodable audio.
    bool open(const std::string &path);
    const std::string &error() const { return m_error; }
    unsigned channels() const { return m_channels; }

    // Replaces `out` with the next decoded samples (interleaved, channels()
    // per frame); false at the end of the file.
    bool read(std::vector<int32_t> &out);

private:
    struct Decoder;
    bool convert(const void *frame, std::vector<int32_t> &out);
    bool fail(const std::string &what, int code);

    std::unique_ptr<Decoder> m_d;
    std::string m_error;
    unsigned m_channels = 0;
};
