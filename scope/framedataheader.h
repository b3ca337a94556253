#pragma once

// The headers of the sample grid: the column header above it (mode 1: the
// first pixel, then one component label or running number per word) and the
// row header down its left edge (mode 2: the frame line of each row, or the
// word offset in block mode). GUI thread only.

#include <QRect>
#include <QStringList>
#include <QWidget>

// Component labels of a sample format. The grid and the column header
// disagree only on RGB with other than four components: the header reads
// the words in the board's B, G, R order.
QStringList componentLabels(unsigned int format, unsigned int components, bool forHeader);

// The frame row that holds a start line: in an interlaced signal the field
// with the smaller line offset fills the even rows, the other the odd rows.
int startRowForLine(int line, long frameHeight);

class QFrameDataHeader : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ColumnHeader = 1, RowHeader = 2 };

    QFrameDataHeader(int mode, unsigned int components, QWidget *parent);

    void setItemRect(QRect rect) { m_itemRect = rect; }
    void setStart(int start);
    void setCount(int count);
    void setPixelStart(unsigned int pixel);
    void setPixelData(unsigned int components, unsigned int format);
    void setFrameSize(long width, long height);
    void setBlockMode(bool on);

    int mode() const { return m_mode; }
    int start() const { return m_start; }
    int count() const { return m_count; }
    unsigned int pixelStart() const { return m_pixelStart; }
    const QStringList &labels() const { return m_labels; }
    // The texts of the cells as painted: the column header's component labels
    // or numbers, the row header's lines or word offsets.
    QStringList cellTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mode;
    QRect m_itemRect;
    unsigned int m_components;
    unsigned int m_pixelStart = 0;
    QStringList m_labels;
    long m_frameWidth = 1920;
    long m_frameHeight = 1080;
    bool m_blockMode = false;
    int m_start = 0;
    int m_count = 0;
};
