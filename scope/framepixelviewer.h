#pragma once

// A magnified picture of a fetched sample block: 32 rows of squares, one per
// pixel, in the colours the drawing library's converter gives, with white
// grid lines. GUI thread only.

#include <QSize>
#include <QWidget>

#include <cstdint>

struct KVDraw;
class QPixmap;

class QFramePixelViewer : public QWidget
{
    Q_OBJECT
public:
    QFramePixelViewer(QSize sourceSize, QWidget *parent);
    ~QFramePixelViewer() override;

    void setData(const unsigned short *samples, unsigned int samplesPerPixel, unsigned int format);
    void initDrawSuface();
    void freeDrawSuface();

    // The picture of the last update; null before it.
    const QPixmap *pixmap() const { return m_pixmap; }
    // Pixel columns shown: 32 words divided among the words of a pixel.
    double columns() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *) override {}

private:
    // The canvas description the converter is sized from.
    struct BitmapInfo {
        uint32_t size;
        int32_t width;
        int32_t height;
        uint16_t planes;
        uint16_t bitCount;
        uint32_t compression;
        uint32_t sizeImage;
        uint32_t reserved[5];
    };
    static_assert(sizeof(BitmapInfo) == 44, "the canvas description is 44 bytes");

    void drawGrid(class QPainter &painter) const;

    QSize m_sourceSize;
    unsigned int m_samplesPerPixel = 2;
    unsigned int m_format = 1;
    BitmapInfo m_bitmapInfo{};
    QPixmap *m_pixmap = nullptr;
    KVDraw *m_draw = nullptr;
};
