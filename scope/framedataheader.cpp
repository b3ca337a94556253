/*
 * Turns sample formats and signal line offsets into the texts of the grid's headers and paints
 * them. The setters for start, count and labels store their value and ask for a repaint;
 * paintEvent then takes its strings from cellTexts, so the drawn texts and the ones a caller reads
 * are the same. Row texts pass through startRowForLine first, because the start is a signal line
 * while rows are counted in frame order.
 */
#include "framedataheader.h"

#include "appfont.h"
#include "dim.h"
#include "kvColor.h"
#include "vidsignal.h"

#include <QPainter>

namespace {

constexpr unsigned int kFormatCbYCrY = 1;
constexpr unsigned int kFormatCrYCbY = 2;
constexpr unsigned int kFormatRgb = 4;
constexpr unsigned int kFormatGbrg = 16;
constexpr unsigned int kFormatUpper10 = 0x1000;
constexpr unsigned int kFormatUpper8 = 0x2000;
constexpr unsigned int kFormatWords = 0x10000000;
constexpr int kBlockRowWords = 32;

} // namespace

// An unlisted format gives an empty list, which cellTexts takes as the sign to number the words
// instead. The four-component RGB test comes before the forHeader test, so both callers get the
// same four labels.
QStringList componentLabels(unsigned int format, unsigned int components, bool forHeader)
{
    switch (format) {
    case kFormatCbYCrY:
    case kFormatUpper10:
    case kFormatUpper8:
        return {"Cb-U", "Y0", "Cr-V", "Y1"};
    case kFormatCrYCbY:
        return {"Cr-V", "Y1", "Cb-U", "Y0"};
    case kFormatRgb:
        if (components == 4)
            return {"R", "G", "B", "A"};
        if (forHeader)
            return {"B", "G", "R"};
        if (components == 3)
            return {"R", "G", "B"};
        return {};
    case kFormatGbrg:
        return {"G", "B", "R", "G"};
    case kFormatWords:
        return {"0", "1", "2", "3"};
    default:
        return {};
    }
}

int startRowForLine(int line, long frameHeight)
{
    const long first = vidSignalMinOffset(), second = vidSignalMaxOffset();
    const long s = line - first;
    if (vidSignalInterlaced() && s > frameHeight / 2)
        return int(line >= second ? 2 * (line - second) + 1 : 2 * s + 1);
    return int(vidSignalInterlaced() ? 2 * s : s);
}

QFrameDataHeader::QFrameDataHeader(int mode, unsigned int components, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_components(components)
{
}

void QFrameDataHeader::setStart(int start)
{
    m_start = start;
    update();
}

void QFrameDataHeader::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void QFrameDataHeader::setPixelStart(unsigned int pixel)
{
    if (pixel == m_pixelStart)
        return;
    m_pixelStart = pixel;
    update();
}

void QFrameDataHeader::setPixelData(unsigned int components, unsigned int format)
{
    if (components == m_components)
        return;
    m_components = components;
    m_labels = componentLabels(format, components, true);
    update();
}

// Asks for no repaint: the height is read at the next paint, when cellTexts calls startRowForLine.
void QFrameDataHeader::setFrameSize(long width, long height)
{
    m_frameWidth = width;
    m_frameHeight = height;
}

void QFrameDataHeader::setBlockMode(bool on)
{
    m_blockMode = on;
    update();
}

QStringList QFrameDataHeader::cellTexts() const
{
    QStringList texts;
    if (m_mode == ColumnHeader) {
        for (int k = 0; k < m_count; ++k)
            texts << (m_labels.isEmpty() ? QString::number(m_start + k) : m_labels.at(k % m_labels.size()));
        return texts;
    }
    const long first = vidSignalMinOffset(), second = vidSignalMaxOffset();
    const int s = startRowForLine(m_start, m_frameHeight);
    // Undoes startRowForLine for each row: with offsets 20 and 583, row 3 is odd and reads 583 + 1
    // = 584, row 4 reads 20 + 2 = 22. Block mode ignores the start, so its fourth row reads 96.
    for (int k = 0; k < m_count; ++k) {
        const int i = s + k;
        long line;
        if (m_blockMode)
            line = long(kBlockRowWords) * k;
        else if (vidSignalInterlaced())
            line = ((i % 2) ? second : first) + i / 2;
        else
            line = first + i;
        texts << QString::number(line);
    }
    return texts;
}

void QFrameDataHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = this->font();
    font.setPointSize(g_cxWindow > 0 ? 6 : 8);
    painter.setFont(font);
    const QColor opaque = DiscoverColor(255, false);
    const QColor light = DiscoverColor(180, false);
    const int w = m_itemRect.width(), h = m_itemRect.height();
    const QStringList texts = cellTexts();

    if (m_mode == ColumnHeader) {
        QRect cell(0, 0, w, h);
        painter.fillRect(cell, Qt::black);
        if (!m_blockMode) {
            painter.setPen(opaque);
            painter.drawText(cell, Qt::AlignCenter, QStringLiteral("%1 px").arg(m_pixelStart));
        }
        painter.setPen(Qt::black);
        // Cell 0 holds the first pixel, so the text of word k sits one cell further right.
        for (int k = 0; k < texts.size(); ++k) {
            cell.moveLeft(w * (k + 1));
            painter.fillRect(cell, k % 2 ? opaque : light);
            painter.drawText(cell, Qt::AlignCenter, texts.at(k));
        }
    } else {
        painter.setPen(opaque);
        for (int k = 0; k < texts.size(); ++k) {
            const QRect cell(0, h * k, w, h);
            painter.fillRect(cell, Qt::black);
            painter.drawText(cell, Qt::AlignCenter, texts.at(k));
        }
    }
    // Comes last and covers the whole widget, so it acts on the finished cells.
    kvDrawDim(&painter, rect());
}
