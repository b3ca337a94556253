/*
 * Draws sample words as a grid of small cells, in hex or decimal. build creates the cells row by
 * row, so a sample's index in setData is also its cell's index. setData compares the new words
 * with the stored ones and picks the text colours; SetFoundData recolours hits, which last until
 * the next setData. On painting, cellLooks adds the group bands and marks certain word patterns,
 * and paintEvent draws the result.
 */
#include "framedatagrid.h"

#include "appfont.h"
#include "boardvalue.h"
#include "dim.h"
#include "framedataheader.h"
#include "kvColor.h"

#include <mcvalues.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kLiveSize = 32;
constexpr unsigned int kDefaultComponents = 2;
constexpr unsigned int kGridFormatCbYCrY = 1;
const QColor kFoundColor(100, 160, 245);
const QColor kChangedColor(255, 0, 0);
const QColor kPastCountColor(33, 33, 33);
const QColor kGroupGrey(50, 50, 50);
const QColor kPreambleColor(255, 10, 10);

} // namespace

QFrameData::QFrameData(int row, int column, QObject *parent)
    : QObject(parent), m_color(DiscoverColor(255, false)), m_row(row), m_column(column)
{
    setValue(0);
}

// Both texts are made here, together with the value, so painting only picks one: 64 gives "0x0040"
// and "0064".
void QFrameData::setValue(unsigned short value)
{
    m_value = value;
    m_hexText = QString::asprintf("0x%04X", value);
    m_decText = QString::asprintf("%04i", int(value));
}

QFrameDataView::QFrameDataView(QWidget *parent)
    : QWidget(parent), m_fontSize(g_cxWindow > 0 ? 6 : 8)
{
    build(kLiveSize, kLiveSize, false);
}

QFrameDataView::QFrameDataView(int columns, int rows, QWidget *parent)
    : QWidget(parent), m_fontSize(g_cxWindow > 0 ? 6 : 8)
{
    build(columns, rows, true);
}

QFrameDataView::~QFrameDataView()
{
    closing();
}

void QFrameDataView::build(int columns, int rows, bool blockMode)
{
    m_columns = columns;
    setPixelData(kDefaultComponents, kGridFormatCbYCrY);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m_cells.append(new QFrameData(r, c, this));
    const QRect cell = textRect();
    // One column more than the samples need, because the row header sits at the left.
    m_gridRect = QRect(0, 0, cell.width() * (columns + 1), cell.height() * rows);
    resize(m_gridRect.size());
    m_showHex = true;

    m_rowHeader = new QFrameDataHeader(QFrameDataHeader::RowHeader, 1, this);
    m_rowHeader->setStart(0);
    m_rowHeader->setItemRect(cell);
    m_rowHeader->setCount(rows);
    m_rowHeader->setGeometry(0, 0, cell.width(), m_gridRect.height());
    m_rowHeader->setBlockMode(blockMode);
}

// The cell rectangle: the text "0x0000" with 6 pixels to spare each way.
QRect QFrameDataView::textRect() const
{
    QFont f = font();
    f.setPointSize(m_fontSize);
    const QRect b = QFontMetrics(f).boundingRect(QRect(), 0, QStringLiteral("0x0000"));
    return QRect(0, 0, b.width() + 6, b.height() + 6);
}

QRect QFrameDataView::cellRect(int row, int column) const
{
    const QRect cell = textRect();
    // Column 0 starts one cell in, right of the row header: with cells of 40 by 16, row 2, column
    // 3 lies at (160, 32).
    return cell.translated(cell.width() * (column + 1), cell.height() * row);
}

// A changed word is red, or the zero colour if it became 0; delivered again unchanged, it returns
// to the accent colour. Cells from count on turn grey but keep their old value, which a later
// delivery is compared with. Null samples grey the whole grid.
void QFrameDataView::setData(const unsigned short *samples, bool hex, int count)
{
    if (!samples)
        count = 0;
    setUpdatesEnabled(false);
    const QColor accent = DiscoverColor(255, false);
    const QColor zero = DiscoverColor(128, false);
    for (int i = 0; i < m_cells.size(); ++i) {
        QFrameData *cell = m_cells.at(i);
        // Has to be the first test, as samples may be read only below count.
        if (i >= count) {
            cell->m_color = kPastCountColor;
        } else if (samples[i] == cell->m_value) {
            cell->m_color = accent;
        } else {
            cell->setValue(samples[i]);
            cell->m_color = samples[i] ? kChangedColor : zero;
        }
    }
    m_showHex = hex;
    setUpdatesEnabled(true);
    update();
}

void QFrameDataView::setPixelData(unsigned int components, unsigned int format)
{
    if (components == m_components)
        return;
    m_components = components;
    m_bitDepth = boardValue(MCV_BIT_DEPTH);
    m_labels = componentLabels(format, components, false);
    update();
}

void QFrameDataView::setStartPixel(int)
{
    update();
}

void QFrameDataView::setStartLine(int line)
{
    m_rowHeader->setStart(line);
}

void QFrameDataView::setFrameSize(long width, long height)
{
    m_rowHeader->setFrameSize(width, height);
}

void QFrameDataView::setBlockMode(bool on)
{
    m_rowHeader->setBlockMode(on);
}

void QFrameDataView::SetFoundData(int row, int first, int count)
{
    // The range ends before first + count: a first of 10 and a count of 3 mark columns 10, 11 and
    // 12.
    for (QFrameData *cell : qAsConst(m_cells))
        if (cell->m_row == row && cell->m_column >= first && cell->m_column < first + count)
            cell->m_color = kFoundColor;
    update();
}

bool QFrameDataView::sequenceMatch(unsigned int w0, unsigned int w1, unsigned int w2) const
{
    // Any depth other than 8 is treated as 10 bits.
    const unsigned int max = m_bitDepth == 8 ? 255 : 1023;
    return w0 == 0 && w1 == max && w2 == max;
}

bool QFrameDataView::sequenceMatchIllegal(unsigned int w0, unsigned int w1, unsigned int w2) const
{
    const unsigned int max = m_bitDepth == 8 ? 255 : 1023;
    return w0 == max && w1 == 0 && w2 == 0;
}

// The cells are also children of this widget, but a deleted QObject leaves its parent, so Qt does
// not delete it again. The emptied list makes a second call do nothing.
void QFrameDataView::closing()
{
    qDeleteAll(m_cells);
    m_cells.clear();
}

QVector<QFrameDataView::CellLook> QFrameDataView::cellLooks() const
{
    const int n = m_cells.size();
    QVector<CellLook> looks(n);
    const int components = m_components ? int(m_components) : int(kDefaultComponents);
    // Cells in one background band: 4 labels with 2 components give 4. The lower bound of 1 keeps
    // the modulus below from being 0 without labels. The swap at cell 0 makes the first band
    // black.
    const int group = std::max(1, m_labels.size() / components) * components;
    QColor a = kGroupGrey, b = Qt::black;
    int sequence = 0;
    for (int p = 0; p < n; ++p) {
        if (p % group == 0)
            std::swap(a, b);
        CellLook look{a, m_cells.at(p)->m_color};
        bool flagStarts = false, preamble = false;
        // A pattern is looked for in every second cell, p, p + 2 and p + 4, so the last four cells
        // cannot start one.
        if (p + 4 < n) {
            const unsigned int w0 = m_cells.at(p)->m_value;
            const unsigned int w1 = m_cells.at(p + 2)->m_value;
            const unsigned int w2 = m_cells.at(p + 4)->m_value;
            if (w0 == 0 && sequenceMatch(0, w1, w2)) {
                sequence = 2;
                flagStarts = true;
                look = {Qt::darkGray, Qt::white};
            } else if (w0 != 0 && w1 == 0 && sequenceMatchIllegal(w0, w1, w2)) {
                preamble = true;
            }
        }
        // sequence is the distance from the starting cell plus 2. Distances 2 and 4 turn grey, 6
        // and 8 blue and 10 magenta; the odd ones between keep their look, and 11 ends the run.
        // The starting cell is left out, or it would be counted twice.
        if (sequence && !flagStarts) {
            ++sequence;
            if (sequence == 4 || sequence == 6)
                look = {Qt::darkGray, Qt::white};
            else if (sequence == 8 || sequence == 10)
                look = {Qt::darkBlue, Qt::white};
            else if (sequence == 12)
                look = {Qt::darkMagenta, Qt::white};
            else if (sequence == 13)
                sequence = 0;
        }
        // Comes last so that it overrides the colours of a running sequence.
        if (preamble)
            look = {kPreambleColor, Qt::black};
        looks[p] = look;
    }
    return looks;
}

void QFrameDataView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Must match the font textRect measures, or the texts would not fit their cells.
    QFont f = font();
    f.setPointSize(m_fontSize);
    painter.setFont(f);
    painter.setBrush(Qt::NoBrush);
    const QVector<CellLook> looks = cellLooks();
    for (int p = 0; p < m_cells.size(); ++p) {
        const QFrameData *cell = m_cells.at(p);
        const QRect r = cellRect(cell->m_row, cell->m_column);
        painter.fillRect(r, looks.at(p).background);
        painter.setPen(looks.at(p).text);
        painter.drawText(r, Qt::AlignCenter, m_showHex ? cell->m_hexText : cell->m_decText);
    }
    kvDrawDim(&painter, rect());
}
