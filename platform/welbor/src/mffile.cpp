// The mf functions: a file handle is a plug-in object and the plug-in that
// made it; every call goes to the object through its virtual operations,
// creation and destruction through the plug-in's xMediaFile.
#include "camediafile.h"
#include "journal.h"
#include "pluginregistry.h"
#include "testhooks.h"
#include "welborlog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

volatile uint32_t gdwAbortMediaFileLoad = 0;

// What an HMFFILE points to. The plug-in is kept because the object must be closed and destroyed
// by the one that made it, so that plug-in has to stay loaded while the file is open. The file
// type is the one the search settled on, not the caller's, which may be 0.
struct MFFILE {
    const WelborPlugin *plugin;
    CAMediaFile *object;
    uint32_t fileType;
};

namespace {

// Answer for a null handle, the same value with which CAMediaFile refuses an operation.
constexpr uint32_t kFailed = 0xFFFFFFFFu;

// Objects registered by mfSetMediaInfo, with the names they were opened by.
std::mutex gMediaLock;
// The addresses are only compared and never followed, so an entry whose object is gone does no
// harm beyond matching a later object at the same address.
std::vector<std::pair<const void *, std::string>> gMedia;

void forgetMedia(const void *object)
{
    std::lock_guard<std::mutex> guard(gMediaLock);
    gMedia.erase(std::remove_if(gMedia.begin(), gMedia.end(),
                                [&](const auto &entry) { return entry.first == object; }),
                 gMedia.end());
}

// Takes gMediaLock itself, and that mutex is not recursive: do not call it with the lock held.
bool isRegistered(const void *object)
{
    std::lock_guard<std::mutex> guard(gMediaLock);
    return std::any_of(gMedia.begin(), gMedia.end(),
                       [&](const auto &entry) { return entry.first == object; });
}

CAMediaFile *objectOf(HMFFILE file)
{
    return file ? file->object : nullptr;
}

// What a path names when that is not a regular file ("a FIFO"), else
// nullptr. A FIFO would block the plug-in's open until a writer came, a
// device or a folder holds no media file: they are refused before any
// plug-in opens them. A path that does not exist yet is for creating.
const char *notRegularFile(const char *path)
{
    // stat follows symbolic links, so a link to a FIFO is refused as well. When stat fails for
    // whatever reason the path passes, and mfOpen reports the trouble later.
    struct stat st {};
    if (::stat(path, &st) != 0 || S_ISREG(st.st_mode))
        return nullptr;
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "a special file";
}

// A type given by the caller decides alone. Otherwise a file to be created is matched by its name,
// as it may have no content yet, and an existing one is probed.
WelborChoice choosePlugin(const char *path, bool create, uint32_t fileType)
{
    if (fileType)
        return PluginRegistry::forType(fileType);
    return create ? PluginRegistry::forName(path) : PluginRegistry::probe(path);
}

} // namespace

HMFFILE mfOpen(const char *path, uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
               uint32_t disposition, uint32_t attributes, uint32_t fileType)
{
    // The length limit is the one CAMediaFile uses for its name field, so an accepted path is
    // recorded uncut.
    if (!path || !*path || strnlen(path, MF_MAX_PATH) >= MF_MAX_PATH) {
        welborLog(WelborLevel::Warning, "mfOpen: no usable path");
        journalAdd("mfOpen (bad path) -> NULL");
        return nullptr;
    }
    // Comes before the file and the plug-ins are looked at, so an injected failure has no side
    // effects. A bad path above does not use up a fault.
    if (journalTakeOpenFault()) {
        journalAdd("mfOpen %s access=0x%X share=%u disposition=%u attributes=0x%X type=%u -> NULL "
                   "(injected)", path, access, share, disposition, attributes, fileType);
        return nullptr;
    }
    if (const char *kind = notRegularFile(path)) {
        welborLog(WelborLevel::Warning, "%s cannot be opened: it is %s, not a regular file", path, kind);
        journalAdd("mfOpen %s access=0x%X share=%u disposition=%u attributes=0x%X type=%u -> NULL "
                   "(not a regular file)", path, access, share, disposition, attributes, fileType);
        return nullptr;
    }
    // The same test as CAMediaFile::m_fCreateFile; keep the two in step. Write access with
    // MF_OPEN_EXISTING still counts as opening, so such a file is probed.
    const bool create = (access & MF_ACCESS_WRITE) && disposition != MF_OPEN_EXISTING;
    const WelborChoice choice = choosePlugin(path, create, fileType);
    HMFFILE file = nullptr;
    if (!choice.plugin) {
        // Three different causes get their own message: an unknown type, a file that cannot be
        // found, and a file that no plug-in recognises.
        if (fileType)
            welborLog(WelborLevel::Warning, "no plug-in serves file type %u for %s", fileType, path);
        else if (!create && ::access(path, F_OK) != 0)
            welborLog(WelborLevel::Warning, "%s cannot be opened: %s", path, std::strerror(errno));
        else
            welborLog(WelborLevel::Warning, "no plug-in takes %s", path);
    } else {
        // Filled by position, so the order must follow the fields of MFXCmdV1. It carries the type
        // that was chosen, and it lives only for this call, as does the path it points to.
        MFXCmdV1 request{choice.fileType, access, share, disposition, attributes, 0, security, path};
        // There is no object yet, hence the null first argument; the plug-in creates one and its
        // answer is taken as the address, with zero for failure.
        auto *object = reinterpret_cast<CAMediaFile *>(
            choice.plugin->mediaFile(nullptr, CAMediaFile::MFX_OPEN, &request));
        if (!object) {
            welborLog(WelborLevel::Warning, "%s could not open %s", choice.plugin->fileName.c_str(),
                      path);
        } else if (!(file = new (std::nothrow) MFFILE{choice.plugin, object, choice.fileType})) {
            // Without a handle nobody could close the object later, so it is given back to its
            // plug-in here and the caller gets null.
            uint8_t closeRecord[8] = {};
            choice.plugin->mediaFile(object, CAMediaFile::MFX_CLOSE, closeRecord);
            choice.plugin->mediaFile(object, CAMediaFile::MFX_DESTROY, nullptr);
        } else if (!isRegistered(object)) {
            // Only a warning: the file is usable and is still returned.
            welborLog(WelborLevel::Caution, "%s opened %s without registering it",
                      choice.plugin->fileName.c_str(), path);
        }
    }
    // Written after the attempt, so that one line holds both the request and its outcome, with "-"
    // where no plug-in was chosen.
    journalAdd("mfOpen %s access=0x%X share=%u disposition=%u attributes=0x%X type=%u -> %s %s",
               path, access, share, disposition, attributes, fileType, file ? "ok" : "NULL",
               choice.plugin ? choice.plugin->fileName.c_str() : "-");
    return file;
}

uint32_t mfClose(HMFFILE file)
{
    // Closing a null handle is allowed and leaves no journal line.
    if (!file)
        return 0;
    uint8_t closeRecord[8] = {};
    // The object is closed before it is destroyed, both through the plug-in that made it. Its
    // answers are not passed on; the result is 0 in either case.
    file->plugin->mediaFile(file->object, CAMediaFile::MFX_CLOSE, closeRecord);
    file->plugin->mediaFile(file->object, CAMediaFile::MFX_DESTROY, nullptr);
    forgetMedia(file->object);
    // Must stay ahead of the delete, as it reads the handle.
    journalAdd("mfClose type=%u", file->fileType);
    delete file;
    return 0;
}

uint32_t mfSetFileInfo(HMFFILE file, uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                       HKXAUDIO *audio, HKXINFO *info)
{
    CAMediaFile *object = objectOf(file);
    // A null handle fails without reaching a plug-in, but is still journalled.
    const uint32_t result = object ? object->SetFileInfo(index, sys, video, audio, info) : kFailed;
    journalAdd("mfSetFileInfo index=0x%X sys=%d video=%d audio=%d info=%d -> 0x%X", index, !!sys,
               !!video, !!audio, !!info, result);
    return result;
}

uint32_t mfSetSysInfo(HMFFILE file, uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                      HKXAUDIO *audio, HKXINFO *info)
{
    CAMediaFile *object = objectOf(file);
    const uint32_t result = object ? object->SetSysInfo(index, sys, video, audio, info) : kFailed;
    journalAdd("mfSetSysInfo index=0x%X sys=%d video=%d audio=%d info=%d -> 0x%X", index, !!sys,
               !!video, !!audio, !!info, result);
    return result;
}

uint32_t mfGetFileInfo(HMFFILE file, uint32_t channel, HKXSYSTEM *sys, HKXVIDEO *video,
                       HKXAUDIO *audio, HKXINFO *info)
{
    CAMediaFile *object = objectOf(file);
    return object ? object->GetFileInfo(channel, sys, video, audio, info) : kFailed;
}

uint32_t mfChannels(HMFFILE file, uint32_t *videoMask, uint32_t *audioMask, uint32_t *infoMask)
{
    CAMediaFile *object = objectOf(file);
    return object ? object->Channels(videoMask, audioMask, infoMask) : kFailed;
}

uint32_t mfReadFrame(HMFFILE file, uint32_t frame, uint32_t count, uint32_t channels,
                     uint32_t request, DFRAME *record, _OVERLAPPED *overlapped)
{
    CAMediaFile *object = objectOf(file);
    // The result is the object's own, so what a null record or a nonzero value means is up to its
    // Read.
    return object ? object->Read(frame, count, channels, request, record, overlapped) : kFailed;
}

uint32_t mfWriteFrameUnc(HMFFILE file, uint32_t frame, uint32_t count, uint32_t channels,
                         uint32_t request, DFRAME *record, _OVERLAPPED *overlapped,
                         uint32_t format)
{
    CAMediaFile *object = objectOf(file);
    const uint32_t result =
        object ? object->WriteUnc(frame, count, channels, request, record, overlapped, format)
               : kFailed;
    // Logged after the call, so size, flags and data show the record as the object left it.
    journalAdd("mfWriteFrameUnc frame=%u count=%u channels=0x%X request=0x%X size=%u flags=0x%X "
               "data=%u format=0x%X -> 0x%X",
               frame, count, channels, request, record ? record->size : 0,
               record ? record->flags : 0, record ? record->dataSize : 0, format, result);
    return result;
}

uint32_t mfSetMode(HMFFILE file, MEDIACMD *cmd)
{
    CAMediaFile *object = objectOf(file);
    const uint32_t result = object && cmd ? object->SetMode(cmd) : kFailed;
    // For the same reason the value shown for MCMD_GET_VALUE is the answer, not what the caller
    // passed in.
    if (cmd)
        journalAdd("mfSetMode command=%u extra1=0x%X extra2=%d extra3=%d index=%d valueId=%u "
                   "value=%d -> 0x%X",
                   cmd->command, static_cast<uint32_t>(cmd->extra1), cmd->extra2, cmd->extra3,
                   cmd->index, cmd->valueId, cmd->value, result);
    return result;
}

uint32_t mfSetMediaInfo(const char *fileName, void *object)
{
    if (!fileName || !object)
        return MF_E_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(gMediaLock);
    // Each object has at most one entry, so registering it again replaces the name instead of
    // adding a line. mfOpen looks for the entry as soon as the plug-in's open returns, so
    // registration belongs inside that open.
    auto entry = std::find_if(gMedia.begin(), gMedia.end(),
                              [&](const auto &e) { return e.first == object; });
    if (entry != gMedia.end())
        entry->second = fileName; // reopened under another name
    else
        gMedia.emplace_back(object, fileName);
    return 0;
}

uint32_t mfGetFileTypeInfo(uint32_t fileType, char *text, char *shortName, char *longName,
                           uint32_t *typeFlags, uint32_t *typeFlags2)
{
    const WelborChoice choice = PluginRegistry::forType(fileType);
    if (!choice.plugin)
        return kFailed;
    for (const MFFORMATINFO &record : choice.plugin->formats) {
        if (record.fileType != fileType)
            continue;
        for (auto [out, in] : {std::pair{text, record.filter}, std::pair{shortName, record.shortName},
                               std::pair{longName, record.longName}}) {
            if (out) {
                // Each buffer given must hold MF_TYPE_TEXT_BYTES, however short the text: strncpy
                // fills the rest with zeros. The last byte is set separately because a text that
                // fills the buffer would get no terminator.
                std::strncpy(out, in, MF_TYPE_TEXT_BYTES - 1);
                out[MF_TYPE_TEXT_BYTES - 1] = '\0';
            }
        }
        if (typeFlags)
            *typeFlags = record.typeFlags;
        if (typeFlags2)
            *typeFlags2 = record.typeFlags2;
        break;
    }
    return 0;
}

uint32_t mfEnumFileTypes(uint32_t index, MFFORMATINFO *record, char *pluginPath,
                         size_t pluginPathBytes)
{
    for (const WelborPlugin &plugin : PluginRegistry::plugins()) {
        // The index runs over the formats of all plug-ins in a row. With plug-ins of 3 and 2
        // formats, index 4 becomes 1 in the second one, and index 5 runs out and fails. A caller
        // lists everything by counting up from 0 until the call fails.
        if (index >= plugin.formats.size()) {
            index -= static_cast<uint32_t>(plugin.formats.size());
            continue;
        }
        if (record)
            *record = plugin.formats[index];
        if (pluginPath && pluginPathBytes) {
            // A path too long for the buffer is cut, without an error.
            std::strncpy(pluginPath, plugin.path.c_str(), pluginPathBytes - 1);
            pluginPath[pluginPathBytes - 1] = '\0';
        }
        return 0;
    }
    return kFailed;
}

#ifdef VIREMO_TEST_CONTROLS
uint32_t welborhooks::registeredCount()
{
    std::lock_guard<std::mutex> guard(gMediaLock);
    return static_cast<uint32_t>(gMedia.size());
}

void welborhooks::forgetRegistered()
{
    std::lock_guard<std::mutex> guard(gMediaLock);
    // Only the list is emptied; the objects and their handles stay as they are, and a later
    // mfClose finds nothing to remove.
    gMedia.clear();
}

int welborhooks::isRegisteredObject(const void *object)
{
    return isRegistered(object);
}
#endif
