/*
 * Turns each H/S scope operation into a MEDIACMD on the file value and hands it to the send
 * function given at construction. Set and reset commands go out as one bare operation word. Loads
 * and saves take two sends around a modal dialog: a get that brings back a folder, then a set that
 * carries the chosen path. The dialog hook is shared by all instances, while the parent and the
 * send function belong to each one.
 */
#include "hsscopefiles.h"

#include "mediacmdblock.h"

#include <zivereraz.h>

#include <QCoreApplication>
#include <QFileDialog>

#include <cstring>

namespace {

// The object in the high bits, the operation in the low 16.
const int32_t kCalibSet = 1;
const int32_t kCalibFile = 2;
// Operation numbers are not uniform across the objects: save is 4 here but 3 for the curve, so a
// new word cannot be formed by swapping the high bits alone.
const int32_t kCalibSave = 4;
const int32_t kCalibReset = 0xFFFF;
const int32_t kEmuFile = 0x10000002;
const int32_t kEmuReset = 0x1000FFFF;
const int32_t kCurveSet = 0x40000001;
const int32_t kCurveFile = 0x40000002;
const int32_t kCurveSave = 0x40000003;
const int32_t kCurveReset = 0x4000FFFF;

HSScopeFiles::FileDialog &fileDialog()
{
    // Built on first use, so it is ready whenever a hook is set; it starts empty, which selects
    // Qt's own dialogs.
    static HSScopeFiles::FileDialog dialog;
    return dialog;
}

QString runFileDialog(QWidget *parent, bool save, const QString &caption, const QString &folder,
                      const QString &filter)
{
    if (const HSScopeFiles::FileDialog &hook = fileDialog())
        return hook(parent, save, caption, folder, filter);
    return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

// The captions keep the option panel's translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("QControlGroup", text);
}

} // namespace

void HSScopeFiles::setFileDialog(FileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

// Keep send non-empty: calling an empty std::function throws std::bad_function_call on the first
// command.
HSScopeFiles::HSScopeFiles(QWidget *dialogParent, std::function<int64_t(MEDIACMD *)> send)
    : m_dialogParent(dialogParent)
    , m_send(std::move(send))
{
}

void HSScopeFiles::command(int32_t value)
{
    MEDIACMD cmd = mediaCmdSet(MCV_HS_FILE, value, 0);
    m_send(&cmd);
}

void HSScopeFiles::runFile(int32_t queryValue, bool save, const QString &caption, int32_t sendValue)
{
    MEDIACMD cmd = mediaCmdGet(MCV_HS_FILE, 0);
    cmd.value = queryValue;
    m_send(&cmd);
    // The answer is a folder up to its NUL; without one it is not trusted.
    const size_t folderBytes = strnlen(cmd.text, sizeof cmd.text);
    const QString folder =
        folderBytes < sizeof cmd.text ? QString::fromLatin1(cmd.text, int(folderBytes)) : QString();

    const QString path = runFileDialog(m_dialogParent, save, caption, folder, tr("H/S Scope File (*.hssc *.json)"));
    if (path.isEmpty())
        return;
    const QByteArray utf8 = path.toUtf8();
    // The extra byte is the closing NUL: with a text field of N bytes the longest path sent is N -
    // 1 bytes, counted after the UTF-8 conversion, where an umlaut takes two.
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
    m_send(&cmd);
}

void HSScopeFiles::calibSet() { command(kCalibSet); }
void HSScopeFiles::calibReset() { command(kCalibReset); }
void HSScopeFiles::emuReset() { command(kEmuReset); }
void HSScopeFiles::curveSet() { command(kCurveSet); }
void HSScopeFiles::curveReset() { command(kCurveReset); }

void HSScopeFiles::calibLoad() { runFile(kCalibFile, false, tr("Load Calibration"), kCalibFile); }
// The folder query uses the load word 2 and only the final send the save word 4, so both dialogs
// ask for the same folder.
void HSScopeFiles::calibSave() { runFile(kCalibFile, true, tr("Save Calibration"), kCalibSave); }
void HSScopeFiles::emuLoad() { runFile(kEmuFile, false, tr("Load Emulation"), kEmuFile); }
void HSScopeFiles::curveLoad() { runFile(kCurveFile, false, tr("Load Last Light"), kCurveFile); }
void HSScopeFiles::curveSave() { runFile(kCurveFile, true, tr("Save Last Light"), kCurveSave); }
