// Frame grabs, still frames and the screenshot requests of the HTTP remote.
// The board layer writes and reads the files; the window builds the paths.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "dialogfolder.h"
#include "framefile.h"
#include "mediacmdblock.h"
#include "scopeview.h"
#include "screenshotslots.h"

#include <cstring>

#include <felmar.h>
#include <zivereraz.h>

#include <QDebug>
#include <QFileDialog>

namespace {

// The grabs' folder, or the nearest one above it before the first grab.
QString stillFolder()
{
    char pictures[KVOS_MAX_PATH] = {};
    if (kvOSGetPicturesDir(pictures) != 0)
        return QString();
    return dialogStartFolder(QString::fromUtf8(pictures) + "Viremo/");
}

} // namespace

void MainWindow::snapShot(int quality)
{
    const QByteArray path = nextGrabPath(quality, m_grabPaths);
    if (path.isEmpty()) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "No frame grab path");
        return;
    }
    sendFrameGrab(path, quality);
}

void MainWindow::onFrameShot()
{
    snapShot(101);
}

void MainWindow::onFrameJpg()
{
    snapShot(80);
}

void MainWindow::onScreenShot()
{
    if (m_scopeView)
        m_scopeView->onScreenShot();
}

void MainWindow::loadStillFrame(const QString &path)
{
    MEDIACMD cmd = g_mediaCmdDefault;
    if (!putStillPath(cmd, path))
        return;
    if (m_audioMeter) {
        m_audioMeter->onFreezeFrame();
        m_audioMeter->onFreezeFrame();
    }
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = 0x12040;
    cmd.valueId = MCV_FRAME_FILE;
    cmd.value = static_cast<int32_t>(g_dChanInt & 0xFFFFFFFFu);
    SetMode(&cmd);
    // The freeze goes to the board even while the gateway has no channel.
    cmd.validMask = 0x10140;
    cmd.valueId = MCV_FREEZE_MODE;
    cmd.value = 3;
    cmd.value2 = 3;
    avSetMode(&g_dChanInt, &cmd);
}

void MainWindow::loadStillFrameJpg(const QString &path)
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = 0x12040;
    cmd.valueId = MCV_FREEZE_MODE;
    cmd.value2 = 3;
    // Refused paths send nothing, not even the freeze.
    MEDIACMD file = cmd;
    if (!putStillPath(file, path))
        return;
    SetMode(&cmd);
    std::memcpy(cmd.text, file.text, sizeof cmd.text);
    cmd.valueId = MCV_FRAME_FILE;
    cmd.value = static_cast<int32_t>(g_dChanInt & 0xFFFFFFFFu);
    SetMode(&cmd);
}

void MainWindow::LoadFrame()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Select Image File"), stillFolder(),
        tr("Any Uncompressed (*.v210 *.yuv);;10 bit YUV (*.v210);;8 bit YUV (*.yuv);;All Files (*.*)"));
    if (!path.isEmpty())
        loadStillFrame(path);
}

void MainWindow::LoadFrameJpg()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Image File"), stillFolder(),
                                                      tr("JPEG image (*.jpg);;"));
    if (!path.isEmpty())
        loadStillFrameJpg(path);
}

void MainWindow::onLoadFrame()
{
    LoadFrame();
}

void MainWindow::onLoadFrameJpg()
{
    LoadFrameJpg();
}

void MainWindow::signalShot(int slot)
{
    if (!screenShotSlots().tryRequest(slot)) {
        if (slot >= 0 && slot <= 8)
            ErrOut("ta=%d ", slot);
        else
            ErrOut("TA ");
        return;
    }
    emit takeScreenShot(slot);
}

void MainWindow::onHandleHkxHttpRequest(char *request, char *&reply)
{
    // The request text may carry credentials: only its length is logged.
    qDebug() << "HTTP request," << (request ? qstrlen(request) : 0u) << "bytes";
    reply = nullptr;
    if (!request || !m_scopeView)
        return;
    if (QByteArray(request).toLower().contains("vmo?"))
        return;
    m_scopeView->screenShot(reply, false);
}
