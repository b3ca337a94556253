/*
 * Ties together the entry fields, the timer and one reusable command block with a copy of its
 * words. The owner gives the frame size through setRange and reports the signal through
 * setIsInputValid; until that is true, no line data is requested. Three flags steer each pass:
 * m_frozen chooses between live and single fetch, m_showAnc between grid and packet view, and
 * m_showHex the number base. updateData is the common entry for the timer, the entry fields and
 * outside callers.
 */
#pragma once

// The hexadecimal line-data view of the scope view: the raw 16-bit words of
// 32 frame rows, 32 words a row, fetched from the board every 100 ms, with
// the controls to move through the frame, freeze one whole frame, search it
// and switch to the ancillary-data packet view. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

struct MEDIACMD;
class QCheckBox;
class QFontButton;
class QFrameAncView;
class QFrameDataHeader;
class QFrameDataView;
class QFramePixelViewer;
class QLineEdit;
class QLineSelectEdit;
class QPaintLabel;
class QRadioButton;
class QScrollArea;
class QTimer;

class QFrameDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QFrameDataWidget(QWidget *parent);
    ~QFrameDataWidget() override;

    void setRange(long width, long height);
    void setIsInputValid(bool valid) { m_inputValid = valid; }
    bool isInputValid() const { return m_inputValid; }
    void setUpdateFrequency(int ms);
    void updateVidSignalLineStart();
    bool processPixelChange(bool up, Qt::KeyboardModifiers modifiers);
    bool processLineChange(bool up, Qt::KeyboardModifiers modifiers);
    bool haveInputFocus() const;
    void reposition(QRect rect);
    void reposition();
    void updateDimness();
    QString editStyle() const;
    void closing();
    // Feeds a pixel viewer after every live fetch; null detaches it.
    void setPixelViewer(QFramePixelViewer *viewer) { m_pixelViewer = viewer; }

    int preferredWidth() const { return m_preferredWidth; }
    int preferredHeight() const { return m_preferredHeight; }
    long frameWidth() const { return m_frameWidth; }
    long frameHeight() const { return m_frameHeight; }
    bool isFrozen() const { return m_frozen; }
    bool showsAnc() const { return m_showAnc; }
    uint32_t blockBytes() const { return m_blockBytes; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    QFrameDataView *dataView() const { return m_dataView; }
    QFrameDataHeader *columnHeader() const { return m_columnHeader; }
    QFrameAncView *ancView() const { return m_ancView; }
    QLineSelectEdit *startPixelEdit() const { return m_startPixelEdit; }
    QLineSelectEdit *startLineEdit() const { return m_startLineEdit; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    // The words of the last fetch.
    const std::vector<unsigned short> &samples() const { return m_samples; }

public slots:
    void updateData();
    void validateInput();
    void onStartPixelChanged(int pixel);
    // Fetches without storing an offset. Because of this overload, connections to the int version
    // need qOverload.
    void onStartPixelChanged();
    void onStartLineChanged(int line);
    void onStartLineChanged();
    void onAudioLineChanged(int line);
    void onAudioPixelChanged(QPoint point);
    void onShowHex();
    void onShowDec();
    void onFreeze();
    void onSearch();
    void onBlockData();
    void onAncReset();

signals:
    void frameSize(long width, long height);
    // Emitted for a line outside the gap between the fields; a line inside the gap is moved first.
    void dataLineChanged(int line);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    bool makeBuffers();
    void freeBuffers();
    void readEntries();
    int firstRow() const;
    void setLineRange();
    void frozenFetch();
    void showAnswer(bool feedViewers);
    int keyStep(Qt::KeyboardModifiers modifiers) const;
    void applyMode();

    // init creates the controls and views with this widget as parent, so Qt deletes them; the
    // timer alone is deleted earlier, in closing.
    QPaintLabel *m_startPixelLabel = nullptr;
    QPaintLabel *m_startLineLabel = nullptr;
    QLineSelectEdit *m_startPixelEdit = nullptr;
    QLineSelectEdit *m_startLineEdit = nullptr;
    QRadioButton *m_hexRadio = nullptr;
    QRadioButton *m_decRadio = nullptr;
    QFontButton *m_freezeButton = nullptr;
    QFontButton *m_resetButton = nullptr;
    QFontButton *m_findButton = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QCheckBox *m_showAncBox = nullptr;
    QFrameDataHeader *m_columnHeader = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QFrameDataView *m_dataView = nullptr;
    QFrameAncView *m_ancView = nullptr;
    // Not owned. It must be detached with null before it is destroyed, since reposition and
    // showAnswer use it whenever it is set.
    QFramePixelViewer *m_pixelViewer = nullptr;
    QTimer *m_timer = nullptr;

    // Stays above 0, because setRange divides by it; updateData drops an answer of 0.
    int m_samplesPerPixel = 2;
    int m_preferredWidth = 708;
    int m_preferredHeight = 800;
    int m_startPixel = 0;
    int m_startLine = 0;
    // 32 while live and the frame width after a frozen fetch, which is how updateData knows that
    // the frozen frame has been requested.
    int m_samplesPerRow = 32;
    int m_rowsPerRequest = 32;
    int m_updatePeriodMs = 100;
    // Time of the last live pass that got through the period test, whether or not its request
    // succeeded.
    uint32_t m_lastUpdateMs = 0;
    long m_frameWidth = 1920;
    long m_frameHeight = 1080;
    bool m_showHex = true;
    bool m_inputValid = false;
    bool m_frozen = false;
    // Last accepted start line. It tells from which side the gap between the fields was entered.
    long m_lastLine = 0;
    bool m_showAnc = false;
    // Head plus payload, as sent in the size field of a request; 0 without a block.
    uint32_t m_blockBytes = 0;
    long m_bufferWidth = 0;     // the frame size the buffers were made for
    long m_bufferHeight = 0;
    // Two words for each pixel of the frame, 4147200 for 1920 x 1080, even though a live request
    // covers just 32 rows.
    std::vector<unsigned short> m_samples;
    // Owned here: it comes from newMediaCmdPayload and must go back through freeMediaCmdPayload,
    // not delete.
    MEDIACMD *m_block = nullptr;
};
