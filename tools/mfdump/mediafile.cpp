/*
 * Owns one library file handle from open to close and moves format records and media data through
 * it. info fills a MediaInfo from a file, and setFormat lays such a record onto one being written.
 * read asks the library for a size, offers a buffer and trims it to what arrived; write passes the
 * caller's buffer on. The constructor reports a failed open only through isOpen.
 */
#include "mediafile.h"

#include <zedarezadu.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kFailed = 0xFFFFFFFFu;
// A read size a plug-in answers beyond this is not believed.
constexpr uint32_t kLargestFrame = 256u << 20;
}

MediaFile::MediaFile(const std::string &path, bool create, uint32_t fileType) : m_path(path)
{
    if (create)
        m_file = mfOpen(path.c_str(), MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS,
                        MF_ATTRIBUTE_NORMAL, fileType);
    else
        m_file = mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING,
                        MF_ATTRIBUTE_NORMAL, fileType);
}

MediaFile::~MediaFile()
{
    mfClose(m_file);
}

bool MediaFile::info(MediaInfo &out) const
{
    HKXINFO clip{};
    if (mfChannels(m_file, &out.videoMask, &out.audioMask, &out.infoMask) != 0
        || mfGetFileInfo(m_file, 0, &out.sys, &out.video, &out.audio, &clip) != 0)
        return false;
    // The clip texts are not reported; release the copies.
    out.timecodeType = clip.tcType;
    // Copied field by field because clip's texts are released below; a whole copy would carry them
    // into out.
    HKXINFO &timecode = out.clipTimecode;
    timecode = HKXINFO{};
    timecode.startTimecode = clip.startTimecode;
    timecode.secondTimecode = clip.secondTimecode;
    timecode.tcRate = clip.tcRate;
    timecode.tcScale = clip.tcScale;
    timecode.tcType = clip.tcType;
    timecode.tcTypeAlt1 = clip.tcTypeAlt1;
    timecode.tcTypeAlt2 = clip.tcTypeAlt2;
    HKXINFO empty{};
    hkxInfoSet(&clip, &empty);
    return true;
}

uint32_t MediaFile::setFormat(MediaInfo &source) const
{
    // The file's own clip record (its defaults and texts) with the source's
    // time code laid over it.
    HKXINFO clip{};
    // A failed query may leave clip partly filled, so it goes back to blank and the source's time
    // code is still written.
    if (mfGetFileInfo(m_file, 0, nullptr, nullptr, nullptr, &clip) != 0)
        clip = HKXINFO{};
    const HKXINFO &timecode = source.clipTimecode;
    clip.startTimecode = timecode.startTimecode;
    clip.secondTimecode = timecode.secondTimecode;
    clip.tcRate = timecode.tcRate;
    clip.tcScale = timecode.tcScale;
    clip.tcType = timecode.tcType;
    clip.tcTypeAlt1 = timecode.tcTypeAlt1;
    clip.tcTypeAlt2 = timecode.tcTypeAlt2;
    const uint32_t result = mfSetFileInfo(m_file, 0xFFFFFFFFu, &source.sys, source.videoMask ? &source.video : nullptr,
                                          source.audioMask ? &source.audio : nullptr, &clip);
    HKXINFO empty{};
    hkxInfoSet(&clip, &empty);
    return result;
}

uint32_t MediaFile::read(uint32_t position, uint32_t count, uint32_t channels, uint32_t kind,
                         std::vector<uint8_t> &data, ReadResult *details) const
{
    // Without a frame record the call answers the byte size to offer; with one, below, it answers
    // a result where 0 is success. Returning here leaves data and details untouched.
    uint32_t size = mfReadFrame(m_file, position, count, channels, kind, nullptr, nullptr);
    if (size == kFailed || size == 0 || size > kLargestFrame)
        return kFailed;
    if (kind == MF_KIND_AUDIO) {
        // 1920 samples with mask 0x3 give 1920 * 2 * 4 = 15360 bytes; the larger of this and the
        // library's size is offered, up to kLargestFrame. The 64-bit product keeps a large count
        // from wrapping to a small buffer.
        const uint64_t room = uint64_t(count) * uint32_t(__builtin_popcount(channels)) * 4;
        size = uint32_t(std::min<uint64_t>(std::max<uint64_t>(size, room), kLargestFrame));
    }
    data.assign(size, 0);
    auto frame = std::make_unique<DFRAME>();
    std::memset(frame.get(), 0, sizeof(DFRAME));
    frame->size = DFRAME_BYTES;
    frame->buffer = data.data();
    frame->bufferSize = size;
    const uint32_t result = mfReadFrame(m_file, position, count, channels, kind, frame.get(), nullptr);
    // A failed read empties data. A dataSize above the buffer is held to size, since resize would
    // otherwise append bytes that were never read.
    data.resize(result == 0 ? std::min(frame->dataSize, size) : 0);
    if (details) {
        details->result = result;
        details->timeCode = frame->timeCode;
    }
    return result;
}

uint32_t MediaFile::write(uint32_t position, uint32_t count, uint32_t channels, uint32_t kind,
                          std::vector<uint8_t> &data) const
{
    auto frame = std::make_unique<DFRAME>();
    std::memset(frame.get(), 0, sizeof(DFRAME));
    frame->size = DFRAME_BYTES;
    frame->frame = position;
    // The record borrows data's storage, which must stay in place until the call returns.
    frame->buffer = data.data();
    frame->bufferSize = static_cast<uint32_t>(data.size());
    frame->dataSize = static_cast<uint32_t>(data.size());
    return mfWriteFrameUnc(m_file, position, count, channels, kind, frame.get(), nullptr, 0);
}

std::string fourccText(uint32_t fourcc)
{
    std::string text;
    for (int i = 0; i < 4 && fourcc; ++i) {
        const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127 && c != '"' && c != '\\') ? c : '?';
    }
    return text;
}
