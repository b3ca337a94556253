// CMFAdvAudio::m_writeHeader: the WAV or Broadcast Wave header in front of
// the samples of a file the object writes, rebuilt from the current state
// on every call.
#include "cmfadvaudio.h"
#include "kvxplugin.h"

#include <wavwriter.h>

using namespace advaudio;

namespace {

// Zero and all ones both mean unset. The test serves timecode types as well as timecodes.
bool timecodeValid(uint32_t value)
{
    return value != 0 && value != 0xFFFFFFFFu;
}

// Turns an empty field into null, so that an unset text is told apart from one with content.
const char *text(const char *field)
{
    return field[0] ? field : nullptr;
}

BextSource bextSource(const HKXINFO &info, const std::tm &originTime)
{
    BextSource b;
    uint32_t type = info.tcType;
    // The second timecode is used only when the first is unset, and only then may tcTypeAlt2
    // replace the type. With neither set, no start timecode is marked as present.
    if (timecodeValid(info.startTimecode)) {
        b.hasStartTimecode = true;
        b.startTimecode = info.startTimecode;
    } else if (timecodeValid(info.secondTimecode)) {
        b.hasStartTimecode = true;
        b.startTimecode = info.secondTimecode;
        if (timecodeValid(info.tcTypeAlt2))
            type = info.tcTypeAlt2;
    }
    b.timecodeType = timecodeValid(type) ? type : 2;
    b.userBits = info.userBits;
    b.project = text(info.project);
    b.scene = text(info.scene);
    b.tape = text(info.tape);
    b.take = text(info.take);
    b.shot = text(info.shot);
    b.description = info.descriptionText;
    b.originator = text(info.originator);
    b.originatorReference = text(info.originatorReference);
    b.originTime = originTime;
    return b;
}

} // namespace

// Builds the header in memory first and touches the file only once that has succeeded and the
// sample position is known to fit. A return of 0 does not prove a write: raw PCM and a kept
// foreign header also give 0.
uint32_t CMFAdvAudio::m_writeHeader()
{
    if (m_isRawPcm)
        return 0;
    if (m_hFile == -1)
        return kAdvNoWriteHandle;
    const int64_t size = kvOSGetFileSizeEx(m_hFile);
    if (size < 0) {
        kvxLog(KvxLevel::Warning, "Unable to seek to start of file to write header, aborting");
        return kAdvHeaderSeekFailed;
    }

    WavWriteParams params;
    WavFormat &f = params.format;
    f.channels = m_aud.channels;
    f.sampleRate = m_aud.samplesPerSec;
    f.bitsPerSample = m_aud.bitsPerSample;
    f.validBits = m_aud.bitsPerSample;
    // The mask is taken only from an extensible format with more than two channels; otherwise it
    // is zero.
    f.channelMask = m_aud.channels > 2 && m_aud.formatTag == kWaveFormatExtensible
                        ? m_aud.codec.extensible.channelMask
                        : 0;
    params.sectorSize = m_dwSectorSize;
    params.fileSize = uint64_t(size);
    params.lengthSamples = m_aud.length;
    params.language = m_aud.language;
    params.writeBwf = m_writeBwf;
    params.bext = bextSource(m_info[0], m_originTime);

    uint64_t dataOffset = 0;
    const advaudio::Status status = buildWavHeader(params, m_headerBlock, dataOffset);
    if (!status.ok()) {
        logStatus(status);
        return status.code;
    }
    // A file someone else wrote keeps its header when ours would move the
    // samples: writing it would overwrite them.
    if (!m_created && m_dataOffset != 0 && dataOffset != m_dataOffset) {
        kvxLog(KvxLevel::Caution, "Header not rewritten: the file's samples start elsewhere");
        return 0;
    }
    m_dataOffset = dataOffset;

    // Stays set across both seeks and the write. Failures below go into result instead of
    // returning at once, so the flag is cleared on every path.
    m_ioBusy = true;
    uint32_t result = 0;
    uint32_t written = 0;
    // kvOSSeek returns the position reached, so 0 is success here.
    if (kvOSSeek(m_hFile, 0, KVOS_FILE_BEGIN) != 0) {
        kvxLog(KvxLevel::Warning, "Unable to seek, header not written");
        result = kAdvHeaderWriteFailed;
    } else if (!kvOSWriteFile(m_hFile, m_headerBlock.data(), uint32_t(m_headerBlock.size()), &written, nullptr) ||
               written != m_headerBlock.size()) {
        kvxLog(KvxLevel::Warning, "Unable to write audio header ");
        // A short write counts as a failure too, since it leaves an incomplete header in the file.
        result = kAdvHeaderWriteFailed;
    } else if (kvOSSeek(m_hFile, int64_t(dataOffset), KVOS_FILE_BEGIN) != int64_t(dataOffset)) {
        // Only logged, with result left at 0, because the header itself is already written. The
        // seek leaves the file at the first sample, not at the end of the header block.
        kvxLog(KvxLevel::Caution, "Bad seek to start of data area");
    }
    m_ioBusy = false;
    return result;
}
