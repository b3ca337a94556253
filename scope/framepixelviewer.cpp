/*
 * Turns a block of 16-bit samples into a magnified grid of coloured squares and shows it as a
 * widget. setData does the work: it rebuilds the converter when needed, hands it the samples, asks
 * it for each cell's colour and paints the cells into a cached pixmap. paintEvent then only copies
 * that pixmap, so a repaint converts nothing.
 */
#include "framepixelviewer.h"

#include "dim.h"

#include <dudureziz.h>

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kRows = 32;
constexpr double kRowWords = 32.0;
constexpr int kConverterKind = 10;
constexpr int kBytesPerPixel = 4;

} // namespace

QFramePixelViewer::QFramePixelViewer(QSize sourceSize, QWidget *parent)
    : QWidget(parent), m_sourceSize(sourceSize)
{
}

QFramePixelViewer::~QFramePixelViewer()
{
    freeDrawSuface();
    delete m_pixmap;
}

void QFramePixelViewer::initDrawSuface()
{
    m_bitmapInfo = {};
    m_bitmapInfo.size = sizeof m_bitmapInfo;
    m_bitmapInfo.width = m_sourceSize.width();
    m_bitmapInfo.height = m_sourceSize.height();
    m_bitmapInfo.planes = 1;
    m_bitmapInfo.bitCount = 32;
    // Four bytes per pixel: 1920 by 1080 gives 8294400.
    m_bitmapInfo.sizeImage = uint32_t(m_sourceSize.width()) * uint32_t(m_sourceSize.height()) * kBytesPerPixel;
}

void QFramePixelViewer::freeDrawSuface()
{
    ReleaseDraw(&m_draw);
}

double QFramePixelViewer::columns() const
{
    // The division stays fractional: 2 words per pixel give 16 columns, 3 give about 10.67, whose
    // last column is cut by the widget's right edge.
    return kRowWords / m_samplesPerPixel;
}

void QFramePixelViewer::setData(const unsigned short *samples, unsigned int samplesPerPixel, unsigned int format)
{
    bool changed = false;
    if (format != m_format) {
        m_format = format;
        changed = true;
    }
    // Zero keeps the previous count, so columns() never divides by zero.
    if (samplesPerPixel && samplesPerPixel != m_samplesPerPixel) {
        m_samplesPerPixel = samplesPerPixel;
        changed = true;
    }
    // A null converter is requested again on each call, even when nothing changed.
    if (changed || !m_draw) {
        freeDrawSuface();
        initDrawSuface();
        GetDraw(kConverterKind, m_bitmapInfo.width, m_bitmapInfo.height, m_bitmapInfo.width * kBytesPerPixel,
                nullptr, &m_draw);
    }
    // Without samples the previous picture stays.
    if (!m_draw || !samples)
        return;
    m_draw->setSourceData(samples, m_sourceSize.width(), m_sourceSize.height(), int(m_samplesPerPixel));

    if (!m_pixmap)
        m_pixmap = new QPixmap(size());
    QPainter painter(m_pixmap);
    painter.setPen(Qt::NoPen);
    painter.fillRect(m_pixmap->rect(), Qt::black);
    const double columns = this->columns();
    const double cellWidth = width() / columns, cellHeight = height() / double(kRows);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Negative start values make a colour the converter leaves unset fail the check below.
            double r = -1, g = -1, b = -1, a = 0;
            m_draw->getPixelRGB(column, row, &r, &g, &b, &a);
            // Truncation lets 1.0 through as 255, while 1.01 becomes 257 and is rejected.
            const int red = int(r * 255), green = int(g * 255), blue = int(b * 255);
            const bool valid = r >= 0 && g >= 0 && b >= 0 && red <= 255 && green <= 255 && blue <= 255;
            const QRectF cell(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            // A colour out of range stays visibly wrong rather than clipped.
            painter.fillRect(cell, valid ? QColor(red, green, blue) : QColor());
        }
    }
    // Drawn after the cells, which would otherwise cover the lines.
    drawGrid(painter);
    update();
}

void QFramePixelViewer::drawGrid(QPainter &painter) const
{
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    const double columns = this->columns();
    const double cellWidth = width() / columns, cellHeight = height() / double(kRows);
    // One pixel smaller, since the outline's right and bottom edges would otherwise fall outside
    // the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int k = 1; k <= columns; ++k)
        painter.drawLine(QPointF(k * cellWidth, 0), QPointF(k * cellWidth, height()));
    for (int k = 1; k <= kRows; ++k)
        painter.drawLine(QPointF(0, k * cellHeight), QPointF(width(), k * cellHeight));
}

void QFramePixelViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_pixmap) {
        painter.drawPixmap(0, 0, *m_pixmap);
    } else {
        painter.fillRect(rect(), Qt::black);
        drawGrid(painter);
    }
    // Comes last so that it applies over the picture and the empty grid alike.
    kvDrawDim(&painter, rect());
}
