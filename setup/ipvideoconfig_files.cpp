// The IP video dialog's "Save File" and "Load File": the IP settings file
// (".ipp") of every channel's keys, or the SDP files for a ".sdp" name.
#include "ipvideoconfig.h"

#include "ipkeys.h"
#include "ippfile.h"
#include "ipseams.h"

#include <zivereraz.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTextEdit>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kCaption = "Ini File";
const char *const kFilter =
    "Settings File (*.ipp);; Session Description File (*.sdp);; Text File (*.txt);; All files (*.*)";
// Settings and session files are a few kilobytes; anything larger is no
// file of ours and is not read into memory.
constexpr int64_t kMaxFileBytes = 4 << 20;

QString documentsStart()
{
    char folder[KVOS_MAX_PATH] = {};
    if (kvOSGetDocumentsDir(folder) != 0)
        return QString();
    return QString::fromUtf8(folder) + "2110/";
}

// Replaces the file at path by bytes through a temporary file beside it:
// every byte written (a short write is retried, a failed one ends it),
// flushed to disk, then renamed over the name, so that a full disk or a
// size limit leaves the old file as it was. The reason of a failure; empty
// on success.
QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".tmp-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat old{};
    fchmod(fd, stat(target.constData(), &old) == 0 ? old.st_mode & 07777 : 0644);
    const char *failed = nullptr;
    int error = 0;
    for (qint64 done = 0; done < bytes.size() && !failed;) {
        const ssize_t put = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            failed = "write", error = put < 0 ? errno : EIO;
        else
            done += put;
    }
    if (!failed && fsync(fd) != 0)
        failed = "flush", error = errno;
    if (close(fd) != 0 && !failed)
        failed = "close", error = errno;
    if (!failed && rename(temporary.constData(), target.constData()) != 0)
        failed = "rename", error = errno;
    if (!failed)
        return QString();
    unlink(temporary.constData());
    return QStringLiteral("%1 failed (%2)").arg(QLatin1String(failed), QString::fromLocal8Bit(std::strerror(error)));
}

QString suffixOf(const QString &name)
{
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

// Reads the rest of an open file from its position, bounded.
static QByteArray readRest(KVHANDLE file, bool *ok)
{
    QByteArray out;
    char chunk[65536];
    *ok = true;
    for (;;) {
        uint32_t got = 0;
        if (kvOSReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0) {
            *ok = false;
            return out;
        }
        if (got == 0)
            return out;
        if (out.size() + int64_t(got) > kMaxFileBytes) {
            *ok = false;
            return out;
        }
        out.append(chunk, int(got));
    }
}

bool QIPVideoConfig::writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const QString why = writeAtomically(path, bytes);
    if (why.isEmpty())
        return true;
    ErrOut("IP settings: %s is not written (%s)\n", path.toUtf8().constData(), why.toUtf8().constData());
    showError(tr("%1 was not written: %2").arg(path, why));
    return false;
}

QByteArray QIPVideoConfig::readTextFile(const QString &path, bool *ok)
{
    const KVHANDLE file = kvOSCreateFile(path.toUtf8().constData(), KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr,
                                         KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == KVOS_INVALID_HANDLE) {
        *ok = false;
        return {};
    }
    const QByteArray bytes = readRest(file, ok);
    kvOSCloseFile(file);
    if (!*ok)
        ErrOut("IP settings: %s is not read (unreadable or larger than %d bytes)\n", path.toUtf8().constData(),
               int(kMaxFileBytes));
    return bytes;
}

void QIPVideoConfig::save()
{
    QString start = lastFolder;
    if (start.isEmpty()) {
        start = documentsStart();
        if (!start.isEmpty() && !kvOSFileExists(start.toUtf8().constData()))
            kvOSMakeDir(start.toUtf8().constData(), 777);
    }
    const QString name = QDir::toNativeSeparators(ipSeams().saveFileName(nullptr, tr(kCaption), start, tr(kFilter)));
    if (name.isEmpty())
        return;
    lastFolder = QFileInfo(name).absolutePath();
    // The board layer keeps what the dialog shows in the keys the files
    // are written from: the fields not yet sent go first.
    if (!g_standAlone)
        updateSettings(false);
    if (suffixOf(name) == "sdp") {
        writeSdpPair(name.left(name.size() - 4), false);
        return;
    }
    writeWholeFile(name, ippfile::write(channelCombo->count(), audioFlowsCombo->currentData().toInt()));
}

void QIPVideoConfig::load()
{
    const QString start = lastFolder.isEmpty() ? documentsStart() : lastFolder;
    const QString name = QDir::toNativeSeparators(ipSeams().openFileName(nullptr, tr(kCaption), start, tr(kFilter)));
    if (name.isEmpty() || !kvOSFileExists(name.toUtf8().constData()))
        return;
    // Only a regular file: a FIFO or a device would hold the dialog.
    struct stat info{};
    if (stat(name.toUtf8().constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        ErrOut("IP settings: %s is no regular file and is not read\n", name.toUtf8().constData());
        showError(tr("%1 is no regular file").arg(name));
        return;
    }
    setCfgValue("lastConfigPath", QFileInfo(name).absolutePath(), true, 0);
    bool ok = false;
    const QByteArray bytes = readTextFile(name, &ok);
    if (!ok)
        return;
    // An empty file holds no settings: nothing is loaded and nothing is
    // sent, and the user learns why the dialog did not change.
    if (bytes.isEmpty()) {
        ErrOut("IP settings: %s is empty; nothing was loaded\n", name.toUtf8().constData());
        showError(tr("%1 is empty: nothing was loaded").arg(name));
        return;
    }
    m_loadRefusals.clear();
    const int lineEnd = bytes.indexOf('\n');
    const QByteArray first = lineEnd < 0 ? bytes : bytes.left(lineEnd);
    const QByteArray rest = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
    if (!ippfile::isHeader(first)) {
        if (suffixOf(name) == "sdp") {
            applySdp(rest);
        } else {
            ErrOut("Not a valid config file\n");
            showError(tr("Not a valid config file"));
        }
    } else if (ippfile::read(rest, &m_loadRefusals) == ippfile::ReadEnd::SectionBelow) {
        loadData();
        showRefusals();
        return;
    }

    // Refill the dialog from the store and send every kind and audio flow,
    // then show the kind that was shown before.
    QRadioButton *kind = videoRadio->isChecked() ? videoRadio : ancRadio->isChecked() ? ancRadio : audioRadio;
    QRadioButton *flow = flowRadio[std::max(0, checkedFlow())];
    sendAllFlowKinds();
    kind->setChecked(true);
    if (kind == audioRadio)
        flow->setChecked(true);
    showRefusals();
}

void QIPVideoConfig::showRefusals()
{
    if (m_loadRefusals.isEmpty())
        return;
    const QString text = m_loadRefusals.join('\n');
    m_loadRefusals.clear();
    showError(text);
}

void QIPVideoConfig::showError(const QString &text)
{
    errorText->setPlainText(text);
    ipSeams().runModal(errorDialog);
}
