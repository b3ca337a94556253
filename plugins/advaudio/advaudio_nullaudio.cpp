// The silence thread "AdvAudio::NullAudio": when a file that is read while
// it is written receives its first samples far behind its end, the gap in
// front of them is filled with zeros in the background, so readers meet
// silence rather than a hole. The thread writes only that gap, through its
// own handle; the object joins it in Close.
#include "cmfadvaudio.h"
#include "kvxplugin.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPieceBytes = 0xA0000;
constexpr uint32_t kShareReadDelete = 5;
constexpr auto kBusyWait = std::chrono::milliseconds(120);
constexpr auto kPieceGap = std::chrono::milliseconds(2);
constexpr auto kJoinPoll = std::chrono::milliseconds(1);
constexpr int kSilencePriority = -1;

} // namespace

struct NullAudioJob
{
    CMFAdvAudio *object;
    std::string path;
    uint64_t dataOffset;
    uint64_t fileSize;
    uint64_t position;
    uint32_t frameSize;
    uint32_t frameSamples;

    void run() const;
};

void NullAudioJob::run() const
{
    const KVHANDLE file = kvOSCreateFile(path.c_str(), KVOS_GENERIC_WRITE, kShareReadDelete, nullptr,
                                         KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == KVOS_INVALID_HANDLE)
        return;
    const uint64_t present = fileSize > dataOffset ? (fileSize - dataOffset) / frameSize : 0;
    if (present + frameSamples < position) {
        // From the last whole sample present up to the first written one:
        // never into the samples the object writes itself.
        const uint64_t from = dataOffset + present * frameSize;
        uint64_t left = (position - present) * frameSize;
        std::vector<uint8_t> zeros;
        try {
            zeros.assign(kPieceBytes, 0);
        } catch (const std::bad_alloc &) {
            left = 0;
        }
        bool placed = kvOSSeek(file, int64_t(from), KVOS_FILE_BEGIN) == int64_t(from);
        while (placed && left) {
            while (object->m_ioBusy)
                std::this_thread::sleep_for(kBusyWait);
            const uint32_t piece = uint32_t(std::min<uint64_t>(left, kPieceBytes));
            uint32_t written = 0;
            errno = 0;
            if (!kvOSWriteFile(file, zeros.data(), piece, &written, nullptr) || written != piece) {
                kvxLog(KvxLevel::Caution, piece == left ? "Unable to write NULL audio - last" : "Unable to write NULL audio");
                if (written == 0 || errno != 0)
                    break;
            }
            left -= written;
            std::this_thread::sleep_for(kPieceGap);
        }
    }
    kvOSCloseFile(file);
}

namespace {

uint32_t _AddNullAudioThread(void *argument)
{
    const NullAudioJob *job = static_cast<NullAudioJob *>(argument);
    job->run();
    delete job;
    return 0;
}

} // namespace

uint32_t CMFAdvAudio::AddNullAudio(int64_t position, uint32_t frameSize, uint32_t frameSamples)
{
    joinNullAudio();
    const int64_t size = m_hFile != -1 ? kvOSGetFileSizeEx(m_hFile) : -1;
    auto *job = new (std::nothrow)
        NullAudioJob{this, m_szFileName, m_dataOffset, uint64_t(size > 0 ? size : 0), uint64_t(position), frameSize,
                     frameSamples};
    uint32_t id = 0;
    m_nullAudioThread = job ? kvOSCreateThread(nullptr, 0, _AddNullAudioThread, job, 0, &id, "AdvAudio::NullAudio")
                            : KVOS_INVALID_HANDLE;
    if (m_nullAudioThread == KVOS_INVALID_HANDLE) {
        kvxLog(KvxLevel::Warning, "Unable to to create sync thread");
        delete job;
        return 0;
    }
    kvOSSetThreadPriority(m_nullAudioThread, kSilencePriority);
    return 0;
}

void CMFAdvAudio::joinNullAudio()
{
    if (m_nullAudioThread == KVOS_INVALID_HANDLE)
        return;
    uint32_t code = KVOS_STILL_ACTIVE;
    while (kvOSGetExitCodeThread(m_nullAudioThread, &code, "AdvAudio") && code == KVOS_STILL_ACTIVE)
        std::this_thread::sleep_for(kJoinPoll);
    kvOSCloseThread(m_nullAudioThread, "AdvAudio");
    m_nullAudioThread = KVOS_INVALID_HANDLE;
}
