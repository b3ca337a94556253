/*
 * Answers version, format and file queries and turns command calls on an opaque pointer into
 * CAMediaFile calls. What differs between plug-ins comes from the KvxPlugin record passed in:
 * formats, probe rule, file test and object factory. A create or open without an object makes one
 * and returns it as an integer, and the caller then holds it until MFX_DESTROY; a failed open
 * deletes it. kvxOpenFinished instead runs at the end of an object's own Open.
 */
#include "kvxplugin.h"

#include <zivereraz.h>

#include <cstring>

namespace {

constexpr uint32_t kBothProbeBits = 0xC0000000u;
constexpr char kShowFileKey[] = "Orvanta\\Advanced";
constexpr char kShowFileValue[] = "ShowFilePlugin";

// The object a failed open leaves is closed and destroyed: no half-open
// object outlives the command.
intptr_t openOrDestroy(CAMediaFile *object, void *data)
{
    if (object->MFXCmd(CAMediaFile::MFX_OPEN, static_cast<MFXCmdV1 *>(data)) == 0)
        return reinterpret_cast<intptr_t>(object);
    uint8_t closeRecord[8] = {};
    object->MFXCmd(CAMediaFile::MFX_CLOSE, reinterpret_cast<MFXCmdV1 *>(closeRecord));
    delete object;
    return 0;
}

// Bit 30 alone refuses: 0x40000000 matches, while 0xC0000000 goes on to the plug-in's own probe.
bool refusedUnseen(KvxUnseenRule rule, uint32_t flags)
{
    return rule == KvxUnseenRule::RefuseUnlessBit31 && (flags & kBothProbeBits) == MF_PROBE_UNSEEN;
}

bool takenUnseen(KvxUnseenRule rule, uint32_t flags)
{
    return rule == KvxUnseenRule::Take && (flags & MF_PROBE_UNSEEN);
}

} // namespace

int32_t kvxCheckVersionAndFile(const KvxPlugin &plugin, const char *path, uint32_t indexOrFlags,
                               int *out)
{
    // Tested before the index lookup, which would take the version code for a format index. The
    // count put in out tells the caller which indexes, 0 to count - 1, hold a record.
    if (!path && indexOrFlags == MF_QUERY_VERSION) {
        if (out)
            *out = static_cast<int>(plugin.formatCount);
        return MF_PLUGIN_INTERFACE_VERSION;
    }
    if (!path && out) {
        if (indexOrFlags >= plugin.formatCount)
            return static_cast<int32_t>(MF_E_NO_RECORD);
        // out is typed int but receives a whole MFFORMATINFO here, so the caller's buffer must be
        // that large.
        std::memcpy(out, &plugin.formats[indexOrFlags], sizeof(MFFORMATINFO));
        return 0;
    }
    if (!path || !*path)
        return 0;
    if (takenUnseen(plugin.unseenRule, indexOrFlags))
        return 0;
    if (refusedUnseen(plugin.unseenRule, indexOrFlags))
        return -1;
    return plugin.takesFile(path, indexOrFlags) ? 0 : -1;
}

intptr_t kvxMediaFile(const KvxPlugin &plugin, void *object, uint32_t command, void *data)
{
    auto *file = static_cast<CAMediaFile *>(object);
    if (!file && (command == CAMediaFile::MFX_CREATE || command == CAMediaFile::MFX_OPEN)) {
        if (!data)
            return 0;
        // Create and open data both start with the 32-bit file type the factory needs.
        file = plugin.create(*static_cast<const uint32_t *>(data));
        if (!file) {
            ErrMsgOut(MF_E_ALLOC, "xMediaFile");
            return 0;
        }
        return command == CAMediaFile::MFX_CREATE ? reinterpret_cast<intptr_t>(file)
                                                   : openOrDestroy(file, data);
    }
    switch (command) {
    case CAMediaFile::MFX_GET_OPEN_FLAGS:
        if (!file || !data)
            return MF_X_NO_TARGET;
        *static_cast<uint32_t *>(data) = file->m_GetOpenFlags();
        return 0;
    case CAMediaFile::MFX_GET_FILE_NAME:
        if (!file || !data)
            return MF_X_NO_TARGET;
        std::strcpy(static_cast<char *>(data), file->m_getFileName());
        return 0;
    case CAMediaFile::MFX_DESTROY:
        delete file;
        return 0;
    // A null object was dealt with above, so this opens an existing one. Failure deletes it as
    // well, and the caller must drop its pointer.
    case CAMediaFile::MFX_OPEN:
        return openOrDestroy(file, data);
    case CAMediaFile::MFX_CLOSE:
        if (file)
            file->MFXCmd(CAMediaFile::MFX_CLOSE, static_cast<MFXCmdV1 *>(data));
        return 0;
    default:
        if (!file)
            return 0;
        return static_cast<intptr_t>(
            file->MFXCmd(static_cast<CAMediaFile::mfxfcn>(command), static_cast<MFXCmdV1 *>(data)));
    }
}

uint32_t kvxShowFilePlugin()
{
    uint32_t show = 1;
    if (kvCFGValueDword(KVCFG_SHARED, kShowFileKey, kShowFileValue, &show, KVCFG_READ) != 0)
        kvCFGValueDword(KVCFG_SHARED, kShowFileKey, kShowFileValue, &show, KVCFG_WRITE);
    return show;
}

uint32_t kvxOpenFinished(CAMediaFile *object, const char *fileName, uint32_t result)
{
    if (result != 0) {
        // Called just for its side effect: it writes the setting when missing.
        if (kvxThisPlugin.readsShowFileOnFailedOpen)
            kvxShowFilePlugin();
        return result;
    }
    mfSetMediaInfo(fileName, object);
    if (kvxShowFilePlugin())
        ErrOut("\n%s(%s)  ", kvxThisPlugin.traceName, fileName);
    return 0;
}
