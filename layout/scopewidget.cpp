/*
 * Draws one selectable quadrant tile and turns a mouse release on it into a clicked signal. The
 * title is looked up in a fixed table when the type is set and kept in m_title, so painting only
 * reads stored state, and each setter calls update to schedule the repaint. Selecting a tile does
 * not deselect another one; whoever receives clicked has to do that through setSelected.
 */
#include "scopewidget.h"

#include "appfont.h"
#include "dim.h"
#include "scopetypes.h"

#include <QPainter>

namespace {

const QColor kTileBlack(0, 0, 0);
const QColor kSelectedFill(20, 20, 20);
const QColor kTitleColour(215, 215, 215);
constexpr int kInset = 2;
constexpr int kTitleSizeIncrease = 10;
constexpr int kTitleWeight = 75;

struct TypeTitle {
    int type;
    const char *title;
};

// QT_TRANSLATE_NOOP only marks a text for extraction; typeTitle translates it with tr at lookup.
// The context has to stay the class name, or tr does not find the translation.
const TypeTitle kTitles[] = {
    {scopetype::Picture, QT_TRANSLATE_NOOP("QScopeWidget", "Picture")},
    {scopetype::Vector, QT_TRANSLATE_NOOP("QScopeWidget", "Vector")},
    {scopetype::Wave, QT_TRANSLATE_NOOP("QScopeWidget", "Waveform")},
    {scopetype::WaveRGB, QT_TRANSLATE_NOOP("QScopeWidget", "Waveform RGB")},
    {scopetype::Histogram, QT_TRANSLATE_NOOP("QScopeWidget", "Histogram")},
    {scopetype::Chromaticity, QT_TRANSLATE_NOOP("QScopeWidget", "Chromaticity")},
    {scopetype::Status, QT_TRANSLATE_NOOP("QScopeWidget", "Status")},
    {scopetype::IPTiming, QT_TRANSLATE_NOOP("QScopeWidget", "IP Timing")},
    {scopetype::AncMonitor, QT_TRANSLATE_NOOP("QScopeWidget", "ANC Monitor")},
    {scopetype::AudioMeters, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Meters")},
    {scopetype::SurroundMeters, QT_TRANSLATE_NOOP("QScopeWidget", "Surround Meters")},
    {scopetype::LoudnessMeters, QT_TRANSLATE_NOOP("QScopeWidget", "Loudness Meters")},
    {scopetype::YCbCrVector, QT_TRANSLATE_NOOP("QScopeWidget", "YCbCr Vector")},
    {scopetype::ChannelPlot, QT_TRANSLATE_NOOP("QScopeWidget", "Channel Plot")},
    {scopetype::YCPeak, QT_TRANSLATE_NOOP("QScopeWidget", "Y/C Peak")},
    {scopetype::LumaQVector, QT_TRANSLATE_NOOP("QScopeWidget", "Luma Q Vector")},
    {scopetype::ColorCube, QT_TRANSLATE_NOOP("QScopeWidget", "Color Cube")},
    {scopetype::LumaPeak, QT_TRANSLATE_NOOP("QScopeWidget", "Luma Peak")},
    {scopetype::BarGamut, QT_TRANSLATE_NOOP("QScopeWidget", "6 Bar Gamut")},
    {scopetype::AVSync, QT_TRANSLATE_NOOP("QScopeWidget", "A/V Sync")},
    {scopetype::StreamInfo, QT_TRANSLATE_NOOP("QScopeWidget", "Stream Info")},
    {scopetype::AudioSpectrum, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Spectrum")},
    {scopetype::AudioVector, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Vector")},
    {scopetype::AudioPhase, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Phase")},
    {scopetype::AudioHistogram, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Histogram")},
    {scopetype::AudioWave, QT_TRANSLATE_NOOP("QScopeWidget", "Audio Wave")},
};

} // namespace

// Until setQuadType is called, the title is the one typeTitle gives for -1.
QScopeWidget::QScopeWidget(int id, int column, int row, QWidget *parent)
    : QWidget(parent), m_id(id), m_column(column), m_row(row), m_title(typeTitle(-1))
{
}

QString QScopeWidget::typeTitle(int type)
{
    for (const TypeTitle &entry : kTitles)
        if (entry.type == type)
            return tr(entry.title);
    return tr("N/A");
}

void QScopeWidget::setQuadType(int type)
{
    m_title = typeTitle(type);
    update();
}

void QScopeWidget::setSelected(bool selected, bool notify)
{
    m_selected = selected;
    update();
    if (selected && notify)
        emit clicked(m_column, m_row);
}

QString QScopeWidget::quadGroup() const
{
    // Column 2 and row 1 give "quad21": each arg call fills the lowest numbered marker still left.
    return QStringLiteral("quad%1%2").arg(m_column).arg(m_row);
}

// Left empty on purpose of the event flow: QWidget's own handler would ignore the press and pass
// it to the parent, and the tile would then not get the matching release.
void QScopeWidget::mousePressEvent(QMouseEvent *)
{
}

// A tile reacts on release, to any button, and only when it is not yet the
// selected one.
void QScopeWidget::mouseReleaseEvent(QMouseEvent *)
{
    if (m_selected)
        return;
    // notify is false because the signal is emitted on the next line; passing true would emit
    // clicked twice.
    setSelected(true, false);
    emit clicked(m_column, m_row);
}

void QScopeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A tile 100 pixels wide gets an inner rectangle 96 wide starting at x = 2, which leaves a
    // margin on every side.
    const QRect inner(kInset, kInset, width() - 2 * kInset, height() - 2 * kInset);
    painter.setPen(Qt::NoPen);
    if (m_selected) {
        painter.fillRect(inner, kSelectedFill);
        painter.setPen(QPen(kTitleColour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
    } else {
        painter.fillRect(inner, kTileBlack);
    }
    QFont titleFont = font();
    titleFont.setWeight(kTitleWeight);
    titleFont.setPointSize(validateFontSize(titleFont.pointSize() + kTitleSizeIncrease));
    painter.setFont(titleFont);
    painter.setPen(QPen(kTitleColour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawText(rect(), Qt::AlignCenter, m_title);
    // Drawn last, so it lies over the fill, the frame and the title.
    kvDrawDim(&painter, rect());
}
