#include "audiometerctrl.h"

#include "boardgateway.h"
#include "dim.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"

#include <QPainter>

namespace {

const QColor kPanelColour(20, 20, 20);
const QColor kFrameColour(70, 70, 70);
constexpr uint32_t kCaptionMask = MCMD_VALID_VALUECMD | MCMD_VALID_VALUE | MCMD_VALID_VALUE3;

} // namespace

QAudioMeterCtrl::QAudioMeterCtrl(QWidget *parent) : QWidget(parent) {}

void QAudioMeterCtrl::setAudioChannels(int channels)
{
    m_channels = channels;
    update();
}

// A freeze stops caption decoding on the board; releasing it restores the
// caption type the user chose.
void QAudioMeterCtrl::sendCaptionDecode(bool frozen)
{
    const int ccType = frozen ? 0 : intViremo(QStringLiteral("ccType"), 0);
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = kCaptionMask;
    cmd.valueId = MCV_CAPTION_DECODE;
    cmd.value = ccType != 0 ? ccType : 1;
    cmd.value3 = ccType != 0 ? 1 : 0;
    SetMode(&cmd);
}

void QAudioMeterCtrl::cmdPressFreeze()
{
    m_frozen = !m_frozen;
    sendCaptionDecode(m_frozen);
    update();
}

void QAudioMeterCtrl::updateDimness()
{
    update();
}

void QAudioMeterCtrl::resetFreezeAndLineSel()
{
    m_frozen = false;
    update();
}

void QAudioMeterCtrl::onFreezeFrame() {}
void QAudioMeterCtrl::onDataLineChanged(int) {}
void QAudioMeterCtrl::onDataPixelChanged(QPoint) {}

void QAudioMeterCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(kFrameColour);
    painter.setBrush(kPanelColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    kvDrawDim(&painter, rect());
}
