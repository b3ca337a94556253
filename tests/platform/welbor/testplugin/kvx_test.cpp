// kvx_test: a plug-in for the tests only. Built on the shared contract code
// like the real plug-ins; its object opens any file that begins with "VTST"
// (and creates any file), so the contract's success paths can be exercised.
// Its audio is a counting pattern: sample i of channel c is 2 i + c.
#include "kvxplugin.h"

#include <zivereraz.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kTestType = 9001;
constexpr uint32_t kAudioSamples = 10000;

std::atomic<int> gLiveObjects{0};

class CMFTest : public CAMediaFile
{
public:
    explicit CMFTest(uint32_t fileType) : CAMediaFile(fileType) { ++gLiveObjects; }
    ~CMFTest() override { --gLiveObjects; }

    uint32_t Open(const char *name, uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
                  uint32_t disposition, uint32_t attributes, uint32_t flags) override
    {
        m_setOpen(name, access, share, security, disposition, attributes, flags);
        uint32_t result = 0;
        if (!m_fCreateFile() && !startsWithMagic(name))
            result = 0xE8023003u;
        if (result == 0)
            publishFormat();
        return kvxOpenFinished(this, m_getFileName(), result);
    }

    uint32_t Close() override
    {
        m_setClose();
        return 0;
    }

    uint32_t Read(uint32_t position, uint32_t count, uint32_t, uint32_t request, DFRAME *frame,
                  _OVERLAPPED *) override
    {
        if ((request & 0xFF) != MF_KIND_AUDIO)
            return 0xFFFFFFFFu;
        const uint32_t bytes = count * 4;
        if (!frame)
            return bytes;
        if (!frame->buffer || frame->bufferSize < bytes || position > kAudioSamples)
            return 0xE8024018u;
        auto *samples = reinterpret_cast<int16_t *>(frame->buffer);
        for (uint32_t i = 0; i < count * 2; ++i)
            samples[i] = static_cast<int16_t>(2 * position + i);
        frame->dataSize = bytes;
        return 0;
    }

private:
    static bool startsWithMagic(const char *name)
    {
        const KVHANDLE file = kvOSCreateFile(name, KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr,
                                             KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == KVOS_INVALID_HANDLE)
            return false;
        char magic[4] = {};
        uint32_t got = 0;
        const bool read = kvOSReadFile(file, magic, sizeof magic, &got, nullptr) && got == 4;
        kvOSCloseFile(file);
        return read && std::memcmp(magic, "VTST", 4) == 0;
    }

    void publishFormat()
    {
        m_dwAudChan = 3;
        m_aud.formatTag = 1;
        m_aud.channels = 2;
        m_aud.samplesPerSec = 48000;
        m_aud.bitsPerSample = 16;
        m_aud.blockAlign = 4;
        m_aud.length = kAudioSamples;
        m_sys.fileType = m_GetFileType();
        m_recalcAudio();
    }
};

const MFFORMATINFO sarFormats[] = {
    {kTestType, 0, "*.vtst", "vtst - test clips", "vtst - test clips of the contract tests", 0x2, 0, {}},
};

bool takesFile(const char *path, uint32_t)
{
    return std::strstr(path, ".vtst") != nullptr;
}

CAMediaFile *createObject(uint32_t fileType)
{
    return new (std::nothrow) CMFTest(fileType);
}

} // namespace

const KvxPlugin kvxThisPlugin = {
    "kvx_test", "kvx_test", sarFormats, 1, KvxUnseenRule::Take, takesFile, createObject, false,
};

// What the tests look at besides the contract (gfHaveFFMpeg comes with the
// codec wrapper, as in every plug-in).
extern "C" {
__attribute__((visibility("default"))) int kvxTestLiveObjects()
{
    return gLiveObjects;
}
}
