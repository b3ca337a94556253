// Frame grabs, still frames and the screenshot requests of the HTTP remote.
// The board layer writes and reads the files; the window builds the paths.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "dialogfolder.h"
#include "framefile.h"
#include "mediacmdblock.h"
#include "scopeview.h"
#include "transientnotice.h"
#include "screenshotslots.h"

#include <cstring>

#include <felmar.h>
#include <zivereraz.h>

#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include <memory>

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
        showNotice(tr("Frame not saved: no folder for it"));
        return;
    }
    const QString file = QString::fromUtf8(path);
    showNotice(sendFrameGrab(path, quality) ? tr("Frame saved: %1").arg(file) : tr("Frame not saved: %1").arg(file));
}

void MainWindow::showNotice(const QString &text)
{
    if (!m_notice)
        m_notice = new TransientNotice(this);
    m_notice->showText(text, m_scopeView ? m_scopeView->geometry() : rect());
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

void MainWindow::askBoardForStill(const MEDIACMD &block, const QString &path, void (MainWindow::*loaded)())
{
    // One still at a time: a second choice while the board still reads the
    // first would race it for the picture shown.
    if (m_stillLoad) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Still frame %s not loaded: another one is being loaded",
                  path.toUtf8().constData());
        return;
    }
    MEDIACMD cmd = block;
    // The board reads and decodes the file: never on the GUI thread.
    auto answer = std::make_shared<int64_t>(-1);
    QThread *thread = QThread::create([cmd, answer]() mutable { *answer = SetMode(&cmd); });
    m_stillLoad = thread;
    connect(thread, &QThread::finished, this, [this, thread, answer, path, loaded] {
        // The window's shutdown may have waited for the thread and ended it.
        if (m_stillLoad != thread)
            return;
        thread->deleteLater();
        m_stillLoad = nullptr;
        // A board that took the still answers the block's size; without a
        // channel nothing was sent and nothing is shown.
        if (*answer > 0) {
            (this->*loaded)();
            return;
        }
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "Still frame not loaded: %s", path.toUtf8().constData());
        QMessageBox::warning(this, tr("Load Frame"),
                             tr("The still frame could not be loaded:\n%1\n\nIt must be a regular file: raw "
                                "video of exactly the input's picture size (.v210, .yuv) or an undamaged JPEG "
                                "picture of at most 8192x8192 pixels. The live input goes on.")
                                 .arg(path));
    });
    thread->start();
}

void MainWindow::freezeOnRawStill()
{
    if (m_audioMeter) {
        m_audioMeter->onFreezeFrame();
        m_audioMeter->selectFreeze();
        m_audioMeter->onFreezeFrame();
    }
    // The freeze goes to the board even while the gateway has no channel.
    MEDIACMD cmd = mediaCmdSet(MCV_FREEZE_MODE, 3, MCMD_MASK_VALUE | MCMD_VALID_VALUE2);
    cmd.value2 = 3;
    avSetMode(&g_dChanInt, &cmd);
}

void MainWindow::freezeOnJpegStill()
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, MCMD_MASK_VALUE_TEXT);
    cmd.value2 = 3;
    SetMode(&cmd);
}

void MainWindow::waitForStillLoad()
{
    // The board's read is bounded (regular files of a checked size only).
    if (m_stillLoad) {
        m_stillLoad->wait();
        delete m_stillLoad;
        m_stillLoad = nullptr;
    }
}

void MainWindow::loadStillFrame(const QString &path)
{
    MEDIACMD cmd = board::stillLoadBlock(g_dChanInt);
    if (putStillPath(cmd, path))
        askBoardForStill(cmd, path, &MainWindow::freezeOnRawStill);
}

void MainWindow::loadStillFrameJpg(const QString &path)
{
    // Refused paths send nothing, not even the freeze.
    MEDIACMD cmd = board::stillLoadBlock(g_dChanInt);
    if (putStillPath(cmd, path))
        askBoardForStill(cmd, path, &MainWindow::freezeOnJpegStill);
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
