/*
 * Turns the pictures of one panel container into encoded slots, pixmaps, a BMP image in memory or
 * a file the user chooses. For the slots, the panels are grabbed on the calling thread and the
 * grabs are moved into a callable for the slot encoder, so composing and encoding do not hold up
 * the view. The other ways take the picture and finish it within the call. The folder last saved
 * to is kept in the object, the chosen filter in the settings.
 */
#include "scopeshots.h"

#include "GLVideoContainer.h"
#include "savesuffix.h"
#include "screenshotslots.h"
#include "settingsvmo.h"

#include <pontel.h>
#include <zedarezadu.h>
#include <zivereraz.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
constexpr int kPanelSlots = 6;
// A preview shows what the screen shows.
constexpr auto kAsShown = GLVideoContainer::Grab::AsShown;

QString tr(const char *text)
{
    // Uses the context of QScopeView, so the texts are looked up among that class's translations.
    return QCoreApplication::translate("QScopeView", text);
}

// Only a regular file of the user takes the picture; anything else at the
// name is left alone (the library logs what it is).
bool savePicture(const QPixmap &picture, const QString &file, const char *format)
{
    FILE *stream = kvOSOpenUserStream(QFile::encodeName(file).constData(), 0);
    QFile out;
    if (!stream || !out.open(stream, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // The file closes the stream itself only once it has been opened on it; before that it
        // must be closed here.
        if (stream)
            std::fclose(stream);
        return false;
    }
    // Writes are buffered, so a full disk may show only at the flush; without it a cut-off picture
    // would count as saved.
    return picture.save(&out, format) && out.flush();
}
} // namespace

ScopeShots::ScopeShots(GLVideoContainer &panels)
    : m_panels(panels)
{
}

// Slot i shows panel i - 1. With two panels visible, slot 2 grabs panel 1, slot 5 is marked done
// without a picture, and 0 or 7 puts the composed view into slot 0 while i still names the
// request.
void ScopeShots::takeForSlot(int i)
{
    const uint32_t ms = vsyncGetCurMs();
    if (i >= 1 && i <= kPanelSlots) {
        if (i > m_panels.visibleQuads()) {
            screenShotSlots().requestDone(i);
            return;
        }
        // The capture is evaluated here, on the calling thread; the callable later just returns
        // the finished grab.
        m_encoder.hand(i, [grab = m_panels.grabFrameBuffer(i - 1, kAsShown)] { return grab; }, ms, i);
    } else {
        m_encoder.hand(0, [grabs = m_panels.grabShown(kAsShown)] { return GLVideoContainer::composeShots(grabs); }, ms,
                       i);
    }
}

void ScopeShots::takeForAllSlots()
{
    // One time for the whole set, so its pictures carry the same stamp.
    const uint32_t ms = vsyncGetCurMs();
    const int count = m_panels.visibleQuads();
    for (int i = 1; i <= kPanelSlots && i <= count; ++i)
        m_encoder.hand(i, [grab = m_panels.grabFrameBuffer(i - 1, kAsShown)] { return grab; }, ms, std::nullopt);
    // The panels above name no request; the one for all slots goes with the view, which is handed
    // over last.
    m_encoder.hand(0, [grabs = m_panels.grabShown(kAsShown)] { return GLVideoContainer::composeShots(grabs); }, ms,
                   kScreenShotSlots);
}

std::unique_ptr<QPixmap> ScopeShots::fill(int panel)
{
    if (panel < 0)
        return std::make_unique<QPixmap>(m_panels.screenShot(false));
    if (panel > m_panels.visibleQuads())
        return nullptr;
    return std::make_unique<QPixmap>(m_panels.screenShot(panel, false));
}

QPixmap ScopeShots::panel(int panel)
{
    return m_panels.screenShot(panel, false);
}

QPixmap ScopeShots::view(bool unused)
{
    return m_panels.screenShot(unused);
}

int ScopeShots::viewBmp(char *&buffer, bool unused)
{
    // Cleared first, so each early return leaves the caller a null pointer with the length 0.
    buffer = nullptr;
    QByteArray bmp;
    QBuffer device(&bmp);
    device.open(QIODevice::WriteOnly);
    if (!m_panels.screenShot(unused).save(&device, "BMP") || bmp.isEmpty())
        return 0;
    // One byte more than the image; the returned length does not count it.
    buffer = static_cast<char *>(KVAlloc(size_t(bmp.size()) + 1));
    if (!buffer)
        return 0;
    std::memcpy(buffer, bmp.constData(), size_t(bmp.size()));
    return bmp.size();
}

// A filter without a lower-case "bmp" gives PNG, an empty one included.
const char *ScopeShots::format(const QString &filter)
{
    if (filter.contains("bmp"))
        return "BMP";
    return "PNG";
}

void ScopeShots::saveToUserFile(QWidget *hidden)
{
    // In full screen the menu button lies over the panels: not in the picture.
    const bool hide = hidden && hidden->isVisible();
    if (hide)
        hidden->hide();
    // Taken before the dialog opens, so the file shows the view at the moment of the request.
    const QPixmap picture = view(false);
    if (hide)
        hidden->show();

    QString folder = m_folder;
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
    if (!savePicture(picture, file, format(filter)))
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Screen shot %s could not be saved", file.toUtf8().constData());
    // Folder and filter are remembered after a failed save too, so the next try starts at the same
    // place.
    m_folder = QFileInfo(file).absolutePath();
    QSettingsVmo settings;
    settings.setValue("filtertype", filter);
}
