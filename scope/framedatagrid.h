#pragma once

// The sample grid: one text cell per 16-bit word with a row header down its
// left edge. It marks what a broadcast engineer looks for in raw words:
// changed values, zeros, the ancillary-data flag and the header words after
// it, timing-reference preambles, and the cells a search found. GUI thread
// only.

#include <QColor>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QFrameDataHeader;

// One cell: its last value, both texts and its text colour.
class QFrameData : public QObject
{
    Q_OBJECT
public:
    QFrameData(int row, int column, QObject *parent);

    void setValue(unsigned short value);

    QString m_hexText;
    QString m_decText;
    unsigned short m_value = 0;
    QColor m_color;
    int m_row;
    int m_column;
};

class QFrameDataView : public QWidget
{
    Q_OBJECT
public:
    // How one cell is drawn.
    struct CellLook {
        QColor background;
        QColor text;
    };

    explicit QFrameDataView(QWidget *parent);
    QFrameDataView(int columns, int rows, QWidget *parent);
    ~QFrameDataView() override;

    QRect textRect() const;
    void setData(const unsigned short *samples, bool hex, int count);
    void setPixelData(unsigned int components, unsigned int format);
    void setStartPixel(int pixel);
    void setStartLine(int line);
    void setFrameSize(long width, long height);
    void setBlockMode(bool on);
    void SetFoundData(int row, int first, int count);
    bool sequenceMatch(unsigned int w0, unsigned int w1, unsigned int w2) const;
    bool sequenceMatchIllegal(unsigned int w0, unsigned int w1, unsigned int w2) const;
    void closing();

    QRect gridRect() const { return m_gridRect; }
    int columns() const { return m_columns; }
    bool showHex() const { return m_showHex; }
    int bitDepth() const { return m_bitDepth; }
    const QList<QFrameData *> &cells() const { return m_cells; }
    QFrameDataHeader *rowHeader() const { return m_rowHeader; }
    // Background and text colour of every cell, as paintEvent draws them.
    QVector<CellLook> cellLooks() const;
    QRect cellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build(int columns, int rows, bool blockMode);

    QRect m_gridRect;
    int m_fontSize;
    bool m_showHex = true;
    unsigned int m_components = 0;
    QStringList m_labels;
    int m_bitDepth = 10;
    int m_columns = 0;
    QList<QFrameData *> m_cells;
    QFrameDataHeader *m_rowHeader = nullptr;
};
