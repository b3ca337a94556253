// QScopeView: layout of the container, the hex data view and the menu
// button, the view's own painting (its status texts), freeze and the few
// mouse events it answers.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "appfont.h"
#include "boardgateway.h"
#include "channelrecords.h"
#include "dim.h"
#include "framedataview.h"
#include "imagebutton.h"
#include "mediacmdblock.h"
#include "renderthread.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

#include <cstring>
#include <thread>

namespace {

constexpr int kMenuButtonSide = 48;
constexpr int kSizingWaits = 49;
constexpr int kInlayGap = 47;
constexpr int kDataViewBottomGap = 13;
constexpr int kNoSignalPointsBesideData = 24;
constexpr int kTextPoints = 36;
constexpr double kZoomStep = double(0.05f);
constexpr double kZoomMax = double(1.9f);
constexpr uint32_t kFormatReadMask = MCMD_MASK_VALUE_TEXT;

// The format code and its name as the board answers a format read.
struct FormatAnswer {
    int32_t value;
    QString name;
};

// SetMode writes the board's answer into the same command block, so value and text are read from
// it afterwards. strnlen bounds the name by the field size, so a text without a terminator is not
// read past its end.
FormatAnswer readFormat(uint32_t valueId)
{
    MEDIACMD cmd = mediaCmdGet(valueId, kFormatReadMask);
    SetMode(&cmd);
    return {cmd.value, QString::fromLatin1(cmd.text, int(strnlen(cmd.text, sizeof cmd.text)))};
}

void sendFreeze(int value)
{
    MEDIACMD cmd = mediaCmdSet(MCV_FREEZE, value, 0);
    SetMode(&cmd);
}

} // namespace

// The no-signal test comes first, so codes 0 and -1 give that text even when both formats are
// equal. Codes 5 and 5 give "...", while 5 and 7 give the two-line text with both names.
QString viewStatusText(int32_t input, int32_t system, QString inputName, QString systemName)
{
    if (input == 0 || input == -1)
        return QScopeView::tr("No Signal");
    if (input == system)
        return QStringLiteral("...");
    return QScopeView::tr("Input %1 \nOutput %2").arg(inputName, systemName);
}

void QScopeView::resizeEvent(QResizeEvent *)
{
    delayedReposition();
}

void QScopeView::reposition()
{
    // Waits about 49 ms at most for a running layout to end, then goes ahead even if the flag is
    // still set.
    for (int i = 0; m_sizing && i < kSizingWaits; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // While this is set, updateScope drops incoming frames, so no picture is copied in the middle
    // of a size change.
    m_sizing = true;
    m_menuButton->setGeometry(width() - kMenuButtonSide, height() - kMenuButtonSide, kMenuButtonSide,
                              kMenuButtonSide);
    if (m_render) {
        m_render->freeze();
        m_render->sizeKVDraw(size());
    }
    m_pictureOffset = -1;
    // The frozen picture was made for the old view size, so a layout ends the view's own freeze.
    // This is separate from the renderer's freeze, which spans the layout steps here.
    if (m_frozen)
        thaw();
    repositionInlay();
    if (m_render)
        m_render->thaw();
    m_sizing = false;
}

void QScopeView::delayedReposition()
{
    reposition();
    if (!m_render)
        return;
    // A display count of 3 is laid out as four, so panels 0 to 3 each get a rectangle.
    const int laidOut = m_displayCount == 3 ? 4 : int(m_displayCount);
    for (int i = 0; i < laidOut && i < RenderThread::kPanels; ++i) {
        const QRect r = quadRect(i);
        m_render->setKVDrawRect(i, r.left(), r.top(), r.width(), r.height(), true);
    }
}

void QScopeView::repositionInlay()
{
    const int W = width(), H = height();
    const int hw = m_frameData->preferredWidth(), hh = m_frameData->preferredHeight();
    const int left = (W - hw) / 2, top = geometry().top();
    // QRect built from two points includes both corners, hence the -1. With W 1000 and hw 600,
    // left is 200, right is 799 and the width stays 600.
    setFrameDataGeometry(QRect(QPoint(left, top), QPoint(left + hw - 1, top + hh - 1)));
    if (!m_frameData->isHidden())
        m_inlayLimit = (W - 1) - hw - kInlayGap;
    // The remembered size starts out invalid with width -1, so the first layout passes the width
    // test. Later it changes only when the view gets wider, and not at full screen width.
    if (size().width() > m_rememberedSize.width() && W != screenSize().width())
        m_rememberedSize = size();
    if (!m_container)
        return;
    if (getPictureQuad() == -2) {
        const int cTop = m_frameData->geometry().bottom();
        const int cBottom = (H - 1) + m_frameData->geometry().top() - kDataViewBottomGap;
        const int cHeight = cBottom - cTop + 1;
        // A negative height counts by its magnitude. For 1920 by 1080 video and a cHeight of 588,
        // cWidth becomes 1045; the container is then centred on W / 2.
        const int vh = m_channelVid.height < 0 ? -m_channelVid.height : m_channelVid.height;
        // Without a video height the aspect is unknown: use the full width.
        const int cWidth = vh > 0 ? int(double(m_channelVid.width) / vh * cHeight) : W;
        const int cLeft = W / 2 - cWidth / 2;
        m_container->setGeometry(QRect(QPoint(cLeft, cTop), QPoint(cLeft + cWidth - 1, cBottom)));
    } else {
        m_container->setGeometry(0, 0, W, H);
    }
}

void QScopeView::setFrameDataGeometry(QRect rect)
{
    // setLeft moves the left edge and leaves the right one. A 600 wide rectangle centred in a 500
    // wide view spans -50 to 549 and becomes 0 to 549, so it is narrowed to 550.
    if (width() < rect.width())
        rect.setLeft(0);
    m_frameData->reposition(rect);
}

bool QScopeView::setCentered(bool centered)
{
    if (centered == m_centered)
        return false;
    m_centered = centered;
    m_render->setIsCentered(centered);
    delayedReposition();
    return true;
}

QRect QScopeView::screenRect() const
{
    const QScreen *screen = QGuiApplication::screens().value(0);
    return screen ? screen->geometry() : QRect();
}

QSize QScopeView::screenSize() const
{
    return screenRect().size();
}

void QScopeView::toggleInlay()
{
    // isHidden reports the container's own hidden state, so the toggle also works while the view
    // itself is not on screen.
    m_container->setVisible(m_container->isHidden());
}

void QScopeView::onUpdate()
{
    update();
}

void QScopeView::setScaled(bool scaled)
{
    m_scaled = scaled;
    update();
}

void QScopeView::freeze()
{
    delete m_frozenPicture;
    m_frozenPicture = nullptr;
    // The image wraps m_copyBuffer without copying it, so deleting the image does not free those
    // bytes.
    if (m_copyBuffer)
        m_frozenPicture = new QImage(reinterpret_cast<uchar *>(m_copyBuffer), width(), height(), QImage::Format_RGB32);
    sendFreeze(1);
    m_frozen = true;
    m_freezeAction->setChecked(true);
}

void QScopeView::thaw()
{
    delete m_frozenPicture;
    m_frozenPicture = nullptr;
    sendFreeze(0);
    m_frozen = false;
    m_freezeAction->setChecked(false);
}

void QScopeView::noSignal()
{
    drawNoSignal(false);
}

void QScopeView::drawNoSignal(bool repaintNow)
{
    QMutexLocker lock(&m_pictureMutex);
    // The last picture doubles as a flag: once it is gone, repeated calls return here without
    // hiding or repainting again.
    if (!m_lastPicture)
        return;
    delete m_lastPicture;
    m_lastPicture = nullptr;
    // hide() and repaint() can run event handlers at once, and the mutex is not recursive, so it
    // must be released before them.
    lock.unlock();
    if (!m_container->isHidden())
        m_container->hide();
    if (repaintNow)
        repaint();
    else
        update();
}

// Drops the last picture, not m_copyBuffer, and asks for no repaint.
void QScopeView::clearBuffer()
{
    QMutexLocker lock(&m_pictureMutex);
    delete m_lastPicture;
    m_lastPicture = nullptr;
}

void QScopeView::updateScope(const uchar *bits, QSize size)
{
    // m_drawing is tested because paintEvent reads m_copyBuffer while it is set, and the code
    // below may free that buffer.
    if (m_closing || m_render->isFrozen() || m_sizing || !m_render->isConnected() || m_drawing)
        return;
    const long bytes = long(size.width()) * size.height() * 4;
    // The buffer is replaced only when the byte count changes. At four bytes a pixel, 1920 by 1080
    // needs 8294400 bytes, with rows packed without padding.
    if (bytes != m_copyBufferSize) {
        delete[] m_copyBuffer;
        m_copyBuffer = new char[size_t(bytes)]();
        m_copyBufferSize = bytes;
    }
    std::memcpy(m_copyBuffer, bits, size_t(bytes));
    emit callUpdate();
}

void QScopeView::resetOffset()
{
    m_pictureOffset = -1;
    m_zoom = 1.0;
    update();
}

void QScopeView::setConnected(bool connected)
{
    if (!m_render)
        return;
    if (connected) {
        // The unique connection keeps a repeated call from adding a second one, which would copy
        // each frame twice. The slot is attached before the renderer is switched on and detached
        // after it is switched off.
        connect(m_render, qOverload<const uchar *, QSize>(&RenderThread::renderedImage), this,
                &QScopeView::updateScope, Qt::UniqueConnection);
        m_render->setConnected(true);
    } else {
        m_render->setConnected(false);
        disconnect(m_render, qOverload<const uchar *, QSize>(&RenderThread::renderedImage), this,
                   &QScopeView::updateScope);
    }
}

bool QScopeView::eventFilter(QObject *object, QEvent *event)
{
    // The flag latches: no later event clears it here, and updateScope ignores frames from then
    // on.
    if (event->type() == QEvent::Close || m_closing)
        m_closing = true;
    if (event->type() == QEvent::Resize && m_render && m_render->isConnected()) {
        setConnected(false);
        const bool result = QWidget::eventFilter(object, event);
        setConnected(true);
        return result;
    }
    return QWidget::eventFilter(object, event);
}

// The branches go by priority: frozen renderer or shown data view, format switch, copied frame,
// then status text. Dimming comes last so that it covers whichever was painted.
void QScopeView::paintEvent(QPaintEvent *)
{
    const FormatAnswer input = readFormat(MCV_INPUT_SIGNAL);
    const FormatAnswer system = readFormat(MCV_SIGNAL_FORMAT);
    m_drawing = true;
    QPainter painter(this);
    const QRect all = rect();
    QFont font = this->font();
    painter.setPen(m_textColor);
    painter.setBrush(m_textColor);
    if ((m_render && m_render->isFrozen()) || !m_frameData->isHidden()) {
        // Black fills only the area outside the children that are not hidden, found by subtracting
        // their rectangles from the view.
        QPainterPath uncovered;
        uncovered.addRect(all);
        QPainterPath covered;
        if (!m_frameData->isHidden())
            covered.addRect(m_frameData->geometry());
        if (!m_container->isHidden())
            covered.addRect(m_container->geometry());
        painter.fillPath(uncovered.subtracted(covered), Qt::black);
        if (m_container->isHidden()) {
            font.setPointSize(validateFontSize(kNoSignalPointsBesideData));
            painter.setFont(font);
            const QRect beside(QPoint(m_frameData->width(), 0), all.bottomRight());
            painter.drawText(beside, Qt::AlignCenter, tr("No Signal"));
        }
        if (!m_frameData->isHidden() && !m_frameData->isInputValid())
            m_frameData->setIsInputValid(true);
    } else if (m_formatSwitching) {
        painter.fillRect(all, Qt::black);
        font.setPointSize(validateFontSize(kTextPoints));
        painter.setFont(font);
        painter.drawText(all, Qt::AlignCenter, tr("Detected New Input Signal"));
    } else if (m_copyBuffer) {
        // Drawing reads width() * height() * 4 bytes, so a smaller buffer would be overrun. A view
        // grown from 800 to 1000 by 600 needs 2400000 bytes but holds 1920000. It gets a zeroed
        // buffer, the renderer is told the new size, and this pass draws no picture.
        if (m_copyBufferSize < long(width()) * height() * 4) {
            delete[] m_copyBuffer;
            m_copyBufferSize = long(width()) * height() * 4;
            m_copyBuffer = new char[size_t(m_copyBufferSize)]();
            m_render->sizeKVDraw(size());
        } else {
            painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar *>(m_copyBuffer), width(), height(),
                                           QImage::Format_RGB32));
        }
    } else {
        // Undone by the first branch, which marks the input valid again once the data view is
        // shown.
        m_frameData->setIsInputValid(false);
        painter.fillRect(all, Qt::black);
        font.setPointSize(validateFontSize(kTextPoints));
        painter.setFont(font);
        painter.drawText(all, Qt::AlignCenter, viewStatusText(input.value, system.value, input.name, system.name));
    }
    kvDrawDim(&painter, all);
    m_drawing = false;
}

void QScopeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
}

void QScopeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_pictureOffset = -1;
        m_zoom = 1.0;
    }
}

void QScopeView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta > 0) {
        // The limit is tested before the step, so the zoom can end just above it: 18 steps from
        // 1.0 reach about 1.90000001, and the next one is refused.
        if (m_zoom >= kZoomMax)
            return;
        m_zoom += kZoomStep;
    } else {
        if (m_zoom <= 1.0)
            return;
        m_zoom -= kZoomStep;
    }
    m_pictureOffset = -1;
}
