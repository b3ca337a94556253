/*
 * Names frame grabs and prepares their paths, and those of still frames, for the board layer.
 * nextGrabPath reserves a free path in the caller's set; sendFrameGrab takes it and refuses the
 * empty path that a failure gives. Both calls need the same quality, which also picks the
 * extension. putStillPath stands apart and only fills a command block, which the caller has to
 * send.
 */
#include "framefile.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <zedarezadu.h>
#include <zivereraz.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr int kMaxNameBytes = 255;
constexpr int kMaxTwins = 10000;

QByteArray makePath(const char *drive, const char *dir, const QByteArray &name, const char *ext)
{
    char path[KVOS_MAX_PATH] = {};
    if (kvOSMakePath(path, drive, dir, name.constData(), ext) != 0)
        return QByteArray();
    return QByteArray(path);
}

} // namespace

QByteArray nextGrabPath(int quality, QSet<QByteArray> &used)
{
    char pictures[KVOS_MAX_PATH] = {};
    if (kvOSGetPicturesDir(pictures) != 0)
        return QByteArray();
    char drive[KVOS_MAX_DRIVE] = {};
    char dir[KVOS_MAX_DIR] = {};
    char base[KVOS_MAX_FNAME] = {};
    if (kvOSSplitPath(pictures, drive, dir, base, nullptr) != 0)
        return QByteArray();
    QByteArray folder = QByteArray(dir).append(base);
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    folder += "Viremo/";

    char date[KVOS_DATETIME_BYTES] = {};
    char time[KVOS_DATETIME_BYTES] = {};
    kvOSGetDateTimeString(date, time, KVOS_DT_FILENAME);
    const QByteArray name = QByteArray("Input_").append(date).append('_').append(time)
                                .left(kMaxNameBytes);
    const char *ext = quality <= 100 ? ".jpg" : ".v210";

    for (int n = 1; n <= kMaxTwins; ++n) {
        const QByteArray suffix = n == 1 ? QByteArray() : '_' + QByteArray::number(n);
        // The name gives way to the suffix, so both together stay within 255 bytes: "_2" leaves
        // the name 253.
        const QByteArray candidate = name.left(kMaxNameBytes - suffix.size()) + suffix;
        const QByteArray path = makePath(drive, folder.constData(), candidate, ext);
        if (path.isEmpty())
            return QByteArray();
        // The set catches a path already handed out whose file is not written yet; the file check
        // catches those of earlier runs.
        if (!used.contains(path) && !QFileInfo::exists(QString::fromUtf8(path))) {
            used.insert(path);
            return path;
        }
    }
    return QByteArray();
}

bool sendFrameGrab(const QByteArray &path, int quality)
{
    if (path.isEmpty() || path.size() + 1 > kGrabPathBytes) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Frame grab path does not fit: %s", path.constData());
        return false;
    }
    MakeDirStructure(path.constData());
    if (boardClient().grab(path.constData(), static_cast<size_t>(path.size()), quality))
        return true;
    ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Frame grab not written: %s", path.constData());
    return false;
}

bool putStillPath(MEDIACMD &cmd, const QString &path)
{
    // The name's bytes as the file system holds them (the locale's
    // encoding, which need not be UTF-8), not a re-encoding of its text.
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() + 1 > kStillPathBytes) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Still frame path too long (%d bytes), not loaded",
                  static_cast<int>(bytes.size()));
        return false;
    }
    // The size check leaves at least one byte of the field, so clearing it first ends the path
    // with a zero and removes the tail of a longer, earlier one.
    std::memset(cmd.text, 0, sizeof cmd.text);
    std::memcpy(cmd.text, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}
