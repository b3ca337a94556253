// The H/S scope's file commands: the panel passes paths and operations to
// the board layer, which reads and writes the calibration, curve and
// emulation files itself.
#include "controlgroup.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <zivereraz.h>

#include <QFileDialog>

#include <cstring>

namespace {

// The object in the high bits, the operation in the low 16.
const int32_t kCalibSet = 1;
const int32_t kCalibFile = 2;
const int32_t kCalibSave = 4;
const int32_t kCalibReset = 0xFFFF;
const int32_t kEmuFile = 0x10000002;
const int32_t kEmuReset = 0x1000FFFF;
const int32_t kCurveSet = 0x40000001;
const int32_t kCurveFile = 0x40000002;
const int32_t kCurveSave = 0x40000003;
const int32_t kCurveReset = 0x4000FFFF;

QControlGroup::FileDialog &fileDialog()
{
    static QControlGroup::FileDialog dialog;
    return dialog;
}

QString runFileDialog(QWidget *parent, bool save, const QString &caption, const QString &folder,
                      const QString &filter)
{
    if (const QControlGroup::FileDialog &hook = fileDialog())
        return hook(parent, save, caption, folder, filter);
    return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

} // namespace

void QControlGroup::setFileDialog(FileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

int64_t QControlGroup::SetMode(MEDIACMD *cmd)
{
    return ::SetMode(cmd);
}

void QControlGroup::sendHSCommand(int32_t value)
{
    MEDIACMD cmd = mediaCmdSet(MCV_HS_FILE, value, 0);
    SetMode(&cmd);
}

void QControlGroup::runHSFileCommand(int32_t queryValue, bool save, const QString &caption, int32_t sendValue)
{
    MEDIACMD cmd = mediaCmdGet(MCV_HS_FILE, 0);
    cmd.value = queryValue;
    SetMode(&cmd);
    // The answer is a folder up to its NUL; without one it is not trusted.
    const size_t folderBytes = strnlen(cmd.text, sizeof cmd.text);
    const QString folder =
        folderBytes < sizeof cmd.text ? QString::fromLatin1(cmd.text, int(folderBytes)) : QString();

    const QString path = runFileDialog(this, save, caption, folder, tr("H/S Scope File (*.hssc *.json)"));
    if (path.isEmpty())
        return;
    const QByteArray utf8 = path.toUtf8();
    if (size_t(utf8.size()) + 1 > sizeof cmd.text) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r",
                  qPrintable(QStringLiteral("H/S scope file path of %1 bytes is too long for the board, not sent")
                                 .arg(utf8.size())));
        return;
    }
    // Only the path goes back: no bytes of the folder answer behind its NUL.
    std::memset(cmd.text, 0, sizeof cmd.text);
    std::memcpy(cmd.text, utf8.constData(), size_t(utf8.size()));
    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = MCV_HS_FILE;
    cmd.value = sendValue;
    SetMode(&cmd);
}

void QControlGroup::onHSCalibSet() { sendHSCommand(kCalibSet); }
void QControlGroup::onHSCalibReset() { sendHSCommand(kCalibReset); }
void QControlGroup::onHSEmuReset() { sendHSCommand(kEmuReset); }
void QControlGroup::onHSCurveSet() { sendHSCommand(kCurveSet); }
void QControlGroup::onHSCurveReset() { sendHSCommand(kCurveReset); }

void QControlGroup::onHSCalibLoad() { runHSFileCommand(kCalibFile, false, tr("Load Calibration"), kCalibFile); }
void QControlGroup::onHSCalibSave() { runHSFileCommand(kCalibFile, true, tr("Save Calibration"), kCalibSave); }
void QControlGroup::onHSEmuLoad() { runHSFileCommand(kEmuFile, false, tr("Load Emulation"), kEmuFile); }
void QControlGroup::onHSCurveLoad() { runHSFileCommand(kCurveFile, false, tr("Load Last Light"), kCurveFile); }
void QControlGroup::onHSCurveSave() { runHSFileCommand(kCurveFile, true, tr("Save Last Light"), kCurveSave); }
