// Screenshots of the scope view: the user's file, the JPEG slots that the
// HTTP remote serves, and a BMP of the view in memory.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "imagebutton.h"
#include "savesuffix.h"
#include "screenshotslots.h"
#include "settingsvmo.h"

#include <diravuzova.h>
#include <pontel.h>
#include <zedarezadu.h>
#include <zivereraz.h>

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>

#include <cstring>

namespace {
constexpr int kSlotQuality = 50;
} // namespace

void QScopeView::storeScreenShot(int slot, const QPixmap *pixmap)
{
    if (!pixmap || pixmap->width() == 0 || pixmap->height() == 0)
        return;
    const QImage image = pixmap->toImage().convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    QByteArray jpeg(w * h * 3, Qt::Uninitialized);
    const uint32_t length =
        kvscale_jpeg(image.constBits(), jpeg.data(), w, h, KVSCALE_BGRX32, kSlotQuality);
    if (length == 0)
        return;
    jpeg.truncate(int(length));
    screenShotSlots().store(slot, std::move(jpeg), w, h, vsyncGetCurMs());
}

void QScopeView::onTakeScreenShot(int i)
{
    const int count = m_container->visibleQuads();
    if (i >= 1 && i <= 6) {
        if (i <= count)
            storeScreenShot(i, fillScreenShot(i - 1).get());
    } else {
        storeScreenShot(0, fillScreenShot(-1).get());
    }
    // Every request is taken back, whatever became of its picture.
    screenShotSlots().requestDone(i);
}

void QScopeView::onTakeScreenShot()
{
    const int count = m_container->visibleQuads();
    for (int i = 1; i <= 6 && i <= count; ++i)
        storeScreenShot(i, fillScreenShot(i - 1).get());
    storeScreenShot(0, fillScreenShot(-1).get());
    screenShotSlots().requestDone(kScreenShotSlots);
}

std::unique_ptr<QPixmap> QScopeView::fillScreenShot(int panel)
{
    if (panel < 0)
        return std::make_unique<QPixmap>(m_container->screenShot(false));
    if (panel > m_container->visibleQuads())
        return nullptr;
    return std::make_unique<QPixmap>(m_container->screenShot(panel, false));
}

QPixmap QScopeView::screenShot(int panel)
{
    return m_container->screenShot(panel, false);
}

QPixmap QScopeView::screenShot(bool unused)
{
    return m_container->screenShot(unused);
}

int QScopeView::screenShot(char *&buffer, bool unused)
{
    buffer = nullptr;
    QByteArray bmp;
    QBuffer device(&bmp);
    device.open(QIODevice::WriteOnly);
    if (!m_container->screenShot(unused).save(&device, "BMP") || bmp.isEmpty())
        return 0;
    buffer = static_cast<char *>(KVAlloc(size_t(bmp.size()) + 1));
    if (!buffer)
        return 0;
    std::memcpy(buffer, bmp.constData(), size_t(bmp.size()));
    return bmp.size();
}

QImage QScopeView::grabFrameBuffer(int panel)
{
    return m_container->grabFrameBuffer(panel >= 0 && panel <= 5 ? panel : 0);
}

int QScopeView::cxTexture(int panel) const
{
    const GLVideo *p = m_container->panel(panel);
    return p ? p->videoSize().width() : 0;
}

int QScopeView::cyTexture(int panel) const
{
    const GLVideo *p = m_container->panel(panel);
    return p ? p->videoSize().height() : 0;
}

const char *QScopeView::screenShotFormat(const QString &filter)
{
    if (filter.contains("bmp"))
        return "BMP";
    return "PNG";
}

void QScopeView::onScreenShot()
{
    // In full screen the menu button lies over the panels: not in the picture.
    const bool menuShown = m_menuButton && m_menuButton->isVisible();
    if (menuShown)
        m_menuButton->hide();
    const QPixmap picture = screenShot(false);
    if (menuShown)
        m_menuButton->show();

    QString folder = m_screenShotFolder;
    if (folder.isEmpty()) {
        char pictures[KVOS_MAX_PATH] = {};
        if (kvOSGetPicturesDir(pictures) == 0) {
            folder = QString::fromUtf8(pictures) + "ZivorurEdiza/";
            // The dialog opens where the picture will go; a folder that
            // does not exist would have it open in the working directory.
            kvOSMakeDir(folder.toUtf8().constData(), 777);
        }
    }
    QFileDialog dialog(nullptr, tr("Screen Shot File"), folder,
                       tr("Windows Bitmap (*.bmp);;Portable Network Graphics (*.png);;"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    followFilterSuffix(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    if (file.isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    if (!picture.save(file, screenShotFormat(filter)))
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Screen shot %s could not be saved",
                  file.toUtf8().constData());
    m_screenShotFolder = QFileInfo(file).absolutePath();
    QSettingsVmo settings;
    settings.setValue("filtertype", filter);
}
