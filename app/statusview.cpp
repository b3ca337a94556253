/*
 * Builds the fixed label cells and turns raw timecode and user-bit words into their text. A
 * numeric setter formats its word, a frame with the type stored for its row, and passes the text
 * to the overload that writes the cell, so a type has to be set before the frames it applies to.
 * Writing the LTC frame also emits its text as a signal. A resize places the cells first and fits
 * their text afterwards, which blanks the two status rows.
 */
#include "statusview.h"

#include "connectbyname.h"
#include "statuslabel.h"

#include <timecode.h>

#include <QPainter>

#include <cstring>

namespace {

constexpr long kTextSize = 11;
constexpr unsigned int kTextForm = 0x32100;   // HH:MM:SS:FF text of the row's rate
// The length of HH:MM:SS:FF, four pairs of digits and three separators; frameText cuts anything
// longer.
constexpr int kTimecodeChars = 11;

// Left, top, right, bottom of each cell, both ends inclusive, in Cell order.
// No cell lies over another or past the 192-pixel column, so a value (an
// eight-digit payload identifier, a reference text) is never cut.
const int kGeometry[QStatusView::kCellCount][4] = {
    {0, 0, 27, 16}, {28, 0, 107, 16}, {108, 0, 191, 16},
    {0, 17, 27, 33}, {28, 17, 107, 33}, {108, 17, 191, 33},
    {0, 34, 27, 50}, {28, 34, 107, 50}, {108, 34, 191, 50},
    {0, 51, 27, 67}, {28, 51, 107, 67}, {108, 51, 191, 67},
    {0, 68, 39, 84}, {40, 68, 107, 84}, {108, 68, 191, 84},
    {0, 85, 39, 101}, {40, 85, 107, 101}, {108, 85, 191, 101},
};

} // namespace

QStatusView::QStatusView(QWidget *target, QWidget *parent) : QWidget(parent)
{
    // Its own window on the screen: the timecode cells change with every
    // frame, and in the main window each change would compose the whole
    // window (the scope panels' pictures with it) again. Its own window
    // flushes only its pixels.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Set after the attribute above, so the ancestors are already exempt when the native handle is
    // created.
    setAttribute(Qt::WA_NativeWindow);
    if (target) {
        connectByName(this, SIGNAL(LtcFrame(QString)), target, SLOT(onLtcFrame(QString)));
        connectByName(this, SIGNAL(VitcFrame(QString)), target, SLOT(onVitcFrame(QString)));
    }
    // Comes after the connections, because it sets a zero LTC frame and so emits LtcFrame while
    // the view is still being constructed.
    CreateLabels();
}

void QStatusView::CreateLabels()
{
    const char *const first[kCellCount] = {
        QT_TR_NOOP("DL:"), QT_TR_NOOP("N/A"), QT_TR_NOOP("N/A"),
        QT_TR_NOOP("DV:"), QT_TR_NOOP("N/A"), QT_TR_NOOP("N/A"),
        QT_TR_NOOP("AL:"), QT_TR_NOOP("N/A"), QT_TR_NOOP("N/A"),
        QT_TR_NOOP("CC:"), QT_TR_NOOP("N/A"), QT_TR_NOOP("N/A"),
        "", "", "", "", "", "",
    };
    for (int k = 0; k < kCellCount; ++k) {
        // The view is the parent, so Qt deletes the labels with it.
        m_cells[k] = new QStatusLabel(this);
        m_cells[k]->setText(*first[k] ? tr(first[k]) : QString());
    }
    // The label paints a "0" for each character of the LTC text, separators included, while
    // LtcFrame still carries the real text.
    m_cells[int(Cell::LtcFrame)]->setMasked(true);
    FRAME_INFO zero;
    std::memset(&zero, 0, sizeof zero);
    // Replaces "N/A" in the LTC frame and user-bit cells with zero values; the DL and DV rows keep
    // theirs until one of their setters is called.
    setFrameInfo(zero);
    setTextSize(kTextSize);
}

// Affects later numeric frames alone: text already in a cell is not formatted again.
void QStatusView::setALLTcType(unsigned int type)
{
    setLtcTcType(type);
    setVitcTcType(type);
    setRP188LtcTcType(type);
    setRP188VitcTcType(type);
    setRP215LtcTcType(type);
    setRP215VitcTcType(type);
    setIRIGTcType(type);
}

QString QStatusView::frameText(unsigned int frame, unsigned int type)
{
    // A word with all bits set is shown as frame 0 rather than formatted as a timecode.
    if (frame == 0xFFFFFFFFu)
        frame = 0;
    char text[TC2_STRING_BUFFER_SIZE] = {};
    tc2String(frame, type | kTextForm, text);
    return QString::fromLatin1(text, int(strnlen(text, kTimecodeChars)));
}

QString QStatusView::userBitsText(unsigned int bits)
{
    // All bits set reads as zero here too. The text has ten characters whatever the value: 0x1A2B
    // gives "0x00001A2B".
    if (bits == 0xFFFFFFFFu)
        bits = 0;
    return QString::asprintf("0x%08X", bits);
}

void QStatusView::setCell(Cell which, const QString &text)
{
    if (QStatusLabel *label = m_cells[int(which)])
        label->setText(text);
}

void QStatusView::setLtcFrame(const QString &text)
{
    if (!m_cells[int(Cell::LtcFrame)])
        return;
    // The label ignores a text equal to its present one, but the signal below goes out on every
    // call.
    m_cells[int(Cell::LtcFrame)]->setText(text);
    emit LtcFrame(text);
}

void QStatusView::setLtcFrame(unsigned int frame) { setLtcFrame(frameText(frame, m_ltcType)); }

// The VITC row is not shown: nothing to set and nothing to tell.
void QStatusView::setVitcFrame(const QString &) {}
void QStatusView::setVitcFrame(unsigned int) {}

QString QStatusView::setRP188LtcFrame(const QString &text)
{
    setCell(Cell::Rp188LtcFrame, text);
    return text;
}

QString QStatusView::setRP188LtcFrame(unsigned int frame)
{
    return setRP188LtcFrame(frameText(frame, m_rp188LtcType));
}

QString QStatusView::setRP188VitcFrame(const QString &text)
{
    setCell(Cell::Rp188VitcFrame, text);
    return text;
}

QString QStatusView::setRP188VitcFrame(unsigned int frame)
{
    return setRP188VitcFrame(frameText(frame, m_rp188VitcType));
}

void QStatusView::setLtcUb(const QString &text) { setCell(Cell::LtcUb, text); }
void QStatusView::setLtcUb(unsigned int bits) { setLtcUb(userBitsText(bits)); }
void QStatusView::setRP188LtcUb(const QString &text) { setCell(Cell::Rp188LtcUb, text); }
void QStatusView::setRP188LtcUb(unsigned int bits) { setRP188LtcUb(userBitsText(bits)); }
void QStatusView::setRP188VitcUb(const QString &text) { setCell(Cell::Rp188VitcUb, text); }
void QStatusView::setRP188VitcUb(unsigned int bits) { setRP188VitcUb(userBitsText(bits)); }
void QStatusView::setCCType(const QString &text) { setCell(Cell::CcType, text); }
void QStatusView::setCCChan(const QString &text) { setCell(Cell::CcChan, text); }

QStatusView::Cell QStatusView::statCell(int row, int column) const
{
    // Relies on each row's label being followed directly by its two cells: row 1, column 1 is 15 +
    // 1 + 1 = 17, Stat1Cell1. Any row or column other than 0 counts as the second.
    const int base = int(row ? Cell::Stat1Label : Cell::Stat0Label);
    return Cell(base + 1 + (column ? 1 : 0));
}

void QStatusView::setStatLabel(const QString &text, int row)
{
    setCell(row ? Cell::Stat1Label : Cell::Stat0Label, text);
}

void QStatusView::setStat(const QString &text, int row, int column)
{
    setCell(statCell(row, column), text);
}

void QStatusView::setStatToolTip(const QString &text, int row, int column)
{
    if (QStatusLabel *label = m_cells[int(statCell(row, column))])
        label->setToolTip(text);
}

void QStatusView::setFrameInfo(FRAME_INFO info)
{
    uint32_t words[4];
    // Skips the first four bytes and copies the next sixteen as LTC frame, LTC user bits, VITC
    // frame and VITC user bits, so the record's layout must keep that order. The two VITC setters
    // do nothing with theirs.
    std::memcpy(words, reinterpret_cast<const char *>(&info) + 4, sizeof words);
    setLtcFrame(words[0]);
    setLtcUb(words[1]);
    setVitcFrame(words[2]);
    setVitcUb(words[3]);
}

void QStatusView::setTextSize(long size)
{
    for (int k = 0; k < kCellCount; ++k) {
        if (!m_cells[k])
            continue;
        m_cells[k]->setTextSize(size);
        // The status rows lose their text at every size change, and so at every resize, and stay
        // blank until setStatLabel and setStat write them again. Their tooltips remain.
        if (k >= int(Cell::Stat0Label))
            m_cells[k]->setText(QString());
    }
}

void QStatusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Blackens the area outside the cells, which do not grow with the view; the labels paint their
    // own background.
    painter.drawRect(rect());
}

void QStatusView::resizeEvent(QResizeEvent *)
{
    for (int k = 0; k < kCellCount; ++k) {
        if (!m_cells[k])
            continue;
        const int *g = kGeometry[k];
        // The corner points are inclusive: {28, 0, 107, 16} makes a cell 80 pixels wide and 17
        // high.
        m_cells[k]->setGeometry(QRect(QPoint(g[0], g[1]), QPoint(g[2], g[3])));
    }
    // Has to follow the placing, since each label shrinks its text to the width and height it has
    // at that moment.
    setTextSize(kTextSize);
}
