/*
 * Runs the fetch cycle of the line-data view and lays out its controls. The timer and the entry
 * fields both lead to updateData, which copies the entries into members, fills the one reusable
 * command block, sends it with SetMode and passes the answer through showAnswer to the grid, the
 * column header and the attached views. A freeze swaps this cycle for a single fetch of the
 * complete frame. Searching works on m_samples, the copy of the last answer, and sends nothing.
 * init must run before the other methods, since they use the child widgets unchecked, and closing
 * ends the cycle and releases the buffers.
 */
#include "framedataview.h"

#include "appfont.h"
#include "boardgateway.h"
#include "dim.h"
#include "fontbutton.h"
#include "frameancview.h"
#include "framedatagrid.h"
#include "framedataheader.h"
#include "framepixelviewer.h"
#include "lineselectedit.h"
#include "mediacmdblock.h"
#include "paintlabel.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <mcvalues.h>
#include <mediacmd.h>
#include <pontel.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// Words in one grid row. It is also the live value of m_samplesPerRow, which updateData compares
// against to tell whether a frozen frame still has to be fetched.
constexpr int kGridWords = 32;
constexpr uint32_t kHeadBytes = MEDIACMD_HEAD_BYTES;
constexpr uint32_t kLiveMask = MCMD_MASK_VALUES;
constexpr uint32_t kFrozenMask = MCMD_VALID_VALUECMD;
constexpr uint32_t kCaptionMask = MCMD_VALID_VALUE | MCMD_VALID_VALUE3;
// Has the same value as kFormatWords in framedataheader.cpp, for which componentLabels returns the
// labels 0 to 3; the two must change together.
constexpr unsigned int kViewFormatWords = 0x10000000;
// Search words after the sixteenth are ignored.
constexpr int kMaxPattern = 16;
constexpr int kSearchChars = 256;
const QColor kButtonAltColor(35, 225, 215);

// Control row: captions and entries 4..27, the taller buttons 0..29.
constexpr int kRowTop = 4, kRowHeight = 24, kTallHeight = 30;
constexpr int kCaptionWidth = 64, kEntryWidth = 60, kButtonWidth = 80, kSearchWidth = 160;

} // namespace

QFrameDataWidget::QFrameDataWidget(QWidget *parent)
    : QWidget(parent)
{
    init();
}

QFrameDataWidget::~QFrameDataWidget()
{
    closing();
}

// The grid is made early because the packet view, the column header and the preferred size are all
// measured from its rectangles. The timer starts near the end, when the widgets that updateData
// touches exist.
void QFrameDataWidget::init()
{
    m_columnHeader = new QFrameDataHeader(QFrameDataHeader::ColumnHeader, 0, this);
    // The header was built with 0 components, so 2 counts as a change and the labels for format 1
    // are in place before the first answer.
    m_columnHeader->setPixelData(2, 1);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setStyleSheet("QScrollArea { background-color: black; }");
    m_dataView = new QFrameDataView(this);
    const QRect gridRect = m_dataView->gridRect();
    m_ancView = new QFrameAncView(gridRect.adjusted(0, 0, 6, 0), this);
    m_ancView->hide();
    m_scrollArea->setWidget(m_dataView);

    const QRect cell = m_dataView->textRect();
    m_columnHeader->setItemRect(cell);
    m_columnHeader->setStart(0);
    m_columnHeader->setCount(m_samplesPerRow);
    m_columnHeader->setFixedSize(gridRect.width(), cell.height());

    m_startPixelLabel = new QPaintLabel(tr("Start Pixel"), this);
    m_startPixelLabel->m_alignment = Qt::AlignRight;
    m_startPixelEdit = new QLineSelectEdit(this);
    // Range and value are set before the connection, so a signal from these calls cannot reach the
    // slot and overwrite the shared pixel offset. The line entry below follows the same order.
    m_startPixelEdit->setRange(0, 1063);
    m_startPixelEdit->setValue(0);
    connect(m_startPixelEdit, &QLineSelectEdit::valueChanged, this,
            qOverload<int>(&QFrameDataWidget::onStartPixelChanged));
    m_startLineLabel = new QPaintLabel(tr("Start Line"), this);
    m_startLineLabel->m_alignment = Qt::AlignRight;
    m_startLineEdit = new QLineSelectEdit(this);
    m_startLineEdit->setRange(0, 1047);
    m_startLineEdit->setValue(0);
    connect(m_startLineEdit, &QLineSelectEdit::valueChanged, this,
            qOverload<int>(&QFrameDataWidget::onStartLineChanged));

    QFont small = appFont(this);
    small.setPointSize(validateFontSize(11));
    m_hexRadio = new QRadioButton(tr("Hex"), this);
    m_hexRadio->setChecked(true);
    m_decRadio = new QRadioButton(tr("Dec"), this);
    for (QRadioButton *radio : {m_hexRadio, m_decRadio}) {
        radio->setFont(small);
        radio->setStyleSheet("QRadioButton { color: white; }");
    }
    connect(m_hexRadio, &QRadioButton::clicked, this, &QFrameDataWidget::onShowHex);
    connect(m_decRadio, &QRadioButton::clicked, this, &QFrameDataWidget::onShowDec);

    const auto button = [this](const QString &text) {
        auto *b = new QFontButton(this);
        b->setString(text);
        b->setStylePush(true);
        b->setAltColor(kButtonAltColor);
        // A click leaves the keyboard focus where it was, so haveInputFocus keeps its answer while
        // the buttons are used.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_freezeButton = button(tr("Freeze"));
    m_resetButton = button(QStringLiteral("Reset"));
    m_findButton = button(tr("Find"));
    connect(m_freezeButton, &QFontButton::clicked, this, &QFrameDataWidget::onFreeze);
    connect(m_resetButton, &QFontButton::clicked, this, &QFrameDataWidget::onAncReset);
    connect(m_findButton, &QFontButton::clicked, this, &QFrameDataWidget::onSearch);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setMaxLength(kSearchChars);
    m_searchEdit->setAlignment(Qt::AlignCenter);
    m_showAncBox = new QCheckBox(tr("Show ANC"), this);
    m_showAncBox->setFont(small);
    m_showAncBox->setStyleSheet("QCheckBox { color: white; }");
    m_showAncBox->setFocusPolicy(Qt::NoFocus);
    connect(m_showAncBox, &QCheckBox::clicked, this, &QFrameDataWidget::onBlockData);
    // Has to follow the creation of both entries, the search field and the check box, as it styles
    // all four.
    updateDimness();

    m_preferredWidth = gridRect.width() + cell.width() + 20;
    m_preferredHeight = gridRect.height() + kRowHeight + 48;

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QFrameDataWidget::updateData);
    setUpdateFrequency(100);
    m_timer->start();
    applyMode();
}

// The period counts twice: as the timer interval and as the least time between two live fetches in
// updateData. Before the timer exists the value is only stored.
void QFrameDataWidget::setUpdateFrequency(int ms)
{
    if (m_timer)
        m_timer->setInterval(ms);
    m_updatePeriodMs = ms;
}

// The last start pixel leaves one full grid row inside the frame: 1920 pixels at 2 words each give
// 1920 - 32 / 2 = 1904. m_samplesPerPixel must not be 0 here. updateData also calls this when the
// words per pixel change, so frameSize can be emitted with an unchanged size.
void QFrameDataWidget::setRange(long width, long height)
{
    m_frameWidth = width;
    m_frameHeight = height;
    m_dataView->setFrameSize(width, height);
    emit frameSize(width, height);
    m_startPixelEdit->setRange(0, int(width - kGridWords / m_samplesPerPixel));
    setLineRange();
}

// Lines count from the signal's smaller offset. For a progressive frame of 1080 rows and offset 20
// the last start line is 1068, which is row 1048 and leaves exactly 32 rows.
void QFrameDataWidget::setLineRange()
{
    const long first = vidSignalMinOffset();
    m_startLineEdit->setRange(int(first), int(m_frameHeight + first - kGridWords));
}

// The range moves first, so that the new first line lies inside it when the value is set.
void QFrameDataWidget::updateVidSignalLineStart()
{
    setLineRange();
    m_startLineEdit->setValue(int(vidSignalMinOffset()));
}

// Plain steps by 1, Shift by 5, Alt by 10, and both together by 50.
int QFrameDataWidget::keyStep(Qt::KeyboardModifiers modifiers) const
{
    const bool shift = modifiers & Qt::ShiftModifier;
    if (modifiers & Qt::AltModifier)
        return shift ? 50 : 10;
    return shift ? 5 : 1;
}

bool QFrameDataWidget::processPixelChange(bool up, Qt::KeyboardModifiers modifiers)
{
    const int step = keyStep(modifiers);
    m_startPixelEdit->setValue(m_startPixelEdit->value() + (up ? step : -step));
    return true;
}

// A step that would go below the minimum returns false and leaves the entry as it was, so the
// caller can tell that nothing moved.
bool QFrameDataWidget::processLineChange(bool up, Qt::KeyboardModifiers modifiers)
{
    const int step = keyStep(modifiers);
    const int value = m_startLineEdit->value();
    const int wanted = up ? value + step : value - step;
    if (up ? wanted >= m_startLineEdit->maximum() : wanted < m_startLineEdit->minimum())
        return false;
    m_startLineEdit->setValue(wanted);
    m_lastLine = wanted;
    return true;
}

bool QFrameDataWidget::haveInputFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate comparisons. The search
    // field does not count as input focus here.
    return focus && (m_startPixelEdit->isAncestorOf(focus) || m_startLineEdit->isAncestorOf(focus) ||
                     focus == m_startPixelEdit || focus == m_startLineEdit);
}

// A change of size brings a resizeEvent, which lays out the children. A pure move needs no layout,
// as child positions are relative to this widget.
void QFrameDataWidget::reposition(QRect rect)
{
    setGeometry(rect);
}

// Places the controls from left to right, each place call moving x past the gap and the widget.
// The header and the scroll area go below them, so they depend on the cell height of the grid.
void QFrameDataWidget::reposition()
{
    int x = 0;
    const auto place = [&x](QWidget *w, int gap, int width, bool tall) {
        x += gap;
        w->setGeometry(x, tall ? 0 : kRowTop, width, tall ? kTallHeight : kRowHeight);
        x += width;
    };
    place(m_startPixelLabel, 0, kCaptionWidth, false);
    place(m_startPixelEdit, 6, kEntryWidth, false);
    place(m_startLineLabel, 3, kCaptionWidth, false);
    place(m_startLineEdit, 6, kEntryWidth, false);
    place(m_hexRadio, 12, kEntryWidth, false);
    place(m_decRadio, 6, kEntryWidth, false);
    place(m_freezeButton, 6, kButtonWidth, true);
    const int afterFreeze = x;
    place(m_resetButton, 6, kButtonWidth, false);
    // The search field takes the same place as the Reset button, both starting at 487 + 6 = 493;
    // applyMode shows one or the other.
    x = afterFreeze;
    place(m_searchEdit, 6, kSearchWidth, true);
    place(m_findButton, 6, kButtonWidth, true);
    place(m_showAncBox, 36, 2 * kEntryWidth, true);

    const int headerTop = kRowTop + kRowHeight + 6;
    const int cellHeight = m_dataView->textRect().height();
    m_columnHeader->setGeometry(0, headerTop, m_dataView->gridRect().width(), cellHeight);
    const int areaTop = headerTop + cellHeight;
    // A widget smaller than the margins would give a negative size, so both sides stop at 0.
    const QRect area(0, areaTop, std::max(0, width() - 20), std::max(0, height() - areaTop));
    m_scrollArea->setGeometry(area);
    // The packet view fills at least the visible area, and is no shorter than the grid it
    // replaces.
    if (m_showAnc)
        m_ancView->resize(m_ancView->width(), std::max(area.height(), m_dataView->gridRect().height()));
    // QRect::right() is the last column inside the area, so 1 is added before the gap of 6.
    if (m_pixelViewer)
        m_pixelViewer->move(area.right() + 1 + 6, areaTop);
}

void QFrameDataWidget::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QFrameDataWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// One arg() call fills every %1, so border and text share one grey: a dim value of 55 gives
// rgb(200, 200, 200).
QString QFrameDataWidget::editStyle() const
{
    return QString("QLineEdit { border:2px inset; border-color: rgb(%1, %1, %1); color:rgb(%1, %1, %1); "
                   "background-color: rgb(0, 0, 0); } QLineEdit:focus { border:2px inset; border-color: "
                   "rgb(%1, %1, %1); color:rgb(%1, %1, %1); background-color: rgb(0, 0, 0); } ")
        .arg(255 - getDim());
}

void QFrameDataWidget::updateDimness()
{
    const QString style = editStyle();
    m_startPixelEdit->setStyleSheet(style);
    m_startLineEdit->setStyleSheet(style);
    m_searchEdit->setStyleSheet(style);
    // setStyleSheet replaces the sheet set in init, so the white text rule is added again.
    m_showAncBox->setStyleSheet(style + "QCheckBox { color: white; }");
    m_startPixelEdit->updateDimness();
    m_startLineEdit->updateDimness();
}

void QFrameDataWidget::validateInput()
{
    if (isVisible())
        updateData();
}

void QFrameDataWidget::onStartPixelChanged(int pixel)
{
    // The offset is stored outside this widget even when updateData then returns early, for
    // instance while hidden.
    setVidSignalPixelOffset(pixel);
    updateData();
}

void QFrameDataWidget::onStartPixelChanged()
{
    updateData();
}

// Line numbers of an interlaced signal have a gap between the two fields, and a line inside it has
// no row. With offsets 0 and 563 and 1080 rows the gap is 540 to 562. Going up from 539 lands on
// 563, going down from 563 lands on 539; m_lastLine tells the direction.
void QFrameDataWidget::onStartLineChanged(int line)
{
    if (vidSignalInterlaced()) {
        const long first = vidSignalLineOffset(), second = vidSignalIOffset();
        const long gapStart = first <= second ? m_frameHeight / 2 : second + m_frameHeight / 2;
        const long gapEnd = first <= second ? second : first - 1;
        if (line >= gapStart && line < gapEnd) {
            const long to = m_lastLine >= gapStart ? gapStart - 1 : gapEnd;
            // The new value lies just outside the gap, so when it comes back through valueChanged
            // it is not moved again. This pass returns without a fetch or a signal of its own.
            m_startLineEdit->setValue(int(to));
            m_lastLine = to;
            return;
        }
    }
    m_lastLine = line;
    updateData();
    emit dataLineChanged(line);
}

void QFrameDataWidget::onStartLineChanged()
{
    updateData();
}

void QFrameDataWidget::onAudioLineChanged(int line)
{
    const long first = vidSignalMinOffset();
    if (m_startLineEdit->minimum() != first)
        setLineRange();
    else if (m_startLineEdit->value() == line + first)
        return;
    m_startLineEdit->setValue(int(line + first));
    updateData();
}

void QFrameDataWidget::onAudioPixelChanged(QPoint point)
{
    m_startPixelEdit->setValue(point.x());
    onAudioLineChanged(point.y());
}

void QFrameDataWidget::onShowHex()
{
    if (m_showHex)
        return;
    // The flag goes to the grid with the next setData call, and it is also the number base in
    // which onSearch reads its words.
    m_showHex = true;
    update();
}

void QFrameDataWidget::onShowDec()
{
    if (!m_showHex)
        return;
    m_showHex = false;
    update();
}

// Sends a caption command and flips the state; the frame itself is fetched by the next updateData.
// Thawing restores ccType: a stored 2 sends value 2 with value3 1, while 0 sends the same pair as
// freezing, 1 and 0. The result of SetMode does not affect the flip.
void QFrameDataWidget::onFreeze()
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_CAPTION_DECODE, kCaptionMask);
    if (!m_frozen) {
        cmd.value = 1;
        cmd.value3 = 0;
    } else {
        const int ccType = intViremo(QStringLiteral("ccType"), 0);
        cmd.value = ccType ? ccType : 1;
        cmd.value3 = ccType ? 1 : 0;
    }
    SetMode(&cmd);
    m_frozen = !m_frozen;
    m_freezeButton->setString(m_frozen ? tr("Thaw") : tr("Freeze"));
}

void QFrameDataWidget::onBlockData()
{
    // applyMode and reposition both read this flag, so it is set before them.
    m_showAnc = m_showAncBox->isChecked();
    m_columnHeader->setBlockMode(m_showAnc);
    m_dataView->setBlockMode(m_showAnc);
    applyMode();
    reposition();
    update();
}

// Swaps the line controls for the Reset button and changes the scrolled view. The Show ANC box is
// not in the list and stays visible, since it is the way back.
void QFrameDataWidget::applyMode()
{
    const bool lines = !m_showAnc;
    for (QWidget *w : std::initializer_list<QWidget *>{m_startPixelLabel, m_startPixelEdit, m_startLineLabel,
                                                       m_startLineEdit, m_hexRadio, m_decRadio, m_freezeButton,
                                                       m_findButton, m_searchEdit, m_columnHeader})
        w->setVisible(lines);
    m_resetButton->setVisible(!lines);
    QWidget *wanted = lines ? static_cast<QWidget *>(m_dataView) : m_ancView;
    if (m_scrollArea->widget() != wanted) {
        // takeWidget keeps the scroll area from deleting the view it gives up.
        QWidget *old = m_scrollArea->takeWidget();
        if (old) {
            // takeWidget leaves the view without a parent; taking it back keeps it owned and ready
            // for the next switch.
            old->setParent(this);
            old->hide();
        }
        m_scrollArea->setWidget(wanted);
        // Reparenting hides a widget, so it has to be shown explicitly after setWidget.
        wanted->show();
    }
}

void QFrameDataWidget::onAncReset()
{
    m_ancView->clear();
}

// Keeps the block and the sample copy matched to the frame size; callers check first that both
// sides are positive. On failure the buffers stay empty and the next call tries again.
bool QFrameDataWidget::makeBuffers()
{
    if (m_block && m_bufferWidth == m_frameWidth && m_bufferHeight == m_frameHeight)
        return true;
    // A new frame size: a block made for the old one would be too small for
    // the whole-frame fetch, or waste memory.
    freeBuffers();
    // Four bytes, or two words, per pixel: 1920 x 1080 gives 8294400 bytes. The product is formed
    // in 64 bits so that the test below sees the real size before it is narrowed to 32 bits
    // together with the head.
    const uint64_t payload = 4ull * uint64_t(m_frameWidth) * uint64_t(m_frameHeight);
    if (payload == 0 || payload > UINT32_MAX - kHeadBytes)
        return false;
    m_block = newMediaCmdPayload(uint32_t(payload));
    if (!m_block)
        return false;
    m_blockBytes = uint32_t(payload) + kHeadBytes;
    m_block->size = MEDIACMD_BYTES;
    m_block->command = 0;
    m_block->validMask = 0;
    m_samples.assign(payload / 2, 0);
    m_bufferWidth = m_frameWidth;
    m_bufferHeight = m_frameHeight;
    return true;
}

void QFrameDataWidget::freeBuffers()
{
    if (m_block)
        freeMediaCmdPayload(m_block);
    m_block = nullptr;
    m_blockBytes = 0;
    m_samples.clear();
    // clear() alone would keep the capacity of a complete frame.
    m_samples.shrink_to_fit();
    m_bufferWidth = m_bufferHeight = 0;
}

// Copies the entries once per request, so the request and the headers use the same start.
// m_samplesPerRow must be set beforehand, because the column header takes its count from it.
void QFrameDataWidget::readEntries()
{
    m_startPixel = m_startPixelEdit->value();
    m_startLine = m_startLineEdit->value();
    m_columnHeader->setStart(m_startPixel);
    m_columnHeader->setCount(m_samplesPerRow);
    m_dataView->setStartPixel(m_startPixel);
    m_dataView->setStartLine(m_startLine);
}

int QFrameDataWidget::firstRow() const
{
    return startRowForLine(m_startLine, m_frameHeight);
}

void QFrameDataWidget::updateData()
{
    if (!g_dChanInt || !isVisible())
        return;
    if (m_frozen) {
        // frozenFetch sets m_samplesPerRow to the frame width, so later ticks normally skip this
        // and the frozen words stay. If it returns before that, the next tick tries again.
        if (m_samplesPerRow == kGridWords)
            frozenFetch();
        return;
    }
    m_samplesPerRow = kGridWords;
    const uint32_t now = vsyncGetCurMs();
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 32. A call that comes too early is dropped, and a later tick shows the changed
    // entry.
    if (uint32_t(now - m_lastUpdateMs) <= uint32_t(m_updatePeriodMs))
        return;
    // Stored before the remaining tests, so a failed attempt also waits a full period.
    m_lastUpdateMs = now;
    if (m_frameWidth <= 0 || m_frameHeight <= 0 || !makeBuffers())
        return;
    readEntries();
    if (!m_inputValid)
        return;
    const int row = firstRow();
    // The block is shared with frozenFetch, so each request fills in every field it uses.
    m_block->size = m_blockBytes;
    m_block->command = MCMD_GET_VALUE;
    m_block->validMask = kLiveMask | (m_showAnc ? uint32_t(MCMD_VALID_ANCDATA) : 0u);
    m_block->valueId = MCV_LINE_DATA;
    m_block->index = m_samplesPerRow;
    m_block->value = m_showAnc ? 0 : m_startPixel;
    // Rows, not signal lines: a start at row 100 asks for 100 to 132.
    m_block->value2 = row;
    m_block->value3 = row + m_rowsPerRequest;
    if (SetMode(m_block) == 0)
        return;
    // An extra1 of 7680 at width 1920 gives 4 bytes, so 2 words per pixel. A result of 0 is
    // ignored because setRange divides by this value.
    const int spp = int(uint32_t(m_block->extra1) / uint32_t(m_frameWidth) / 2);
    if (spp != m_samplesPerPixel && spp != 0) {
        m_samplesPerPixel = spp;
        setRange(m_frameWidth, m_frameHeight);
    }
    showAnswer(true);
}

// Hands the block's words to the grid and, live, to the packet and pixel
// views.
void QFrameDataWidget::showAnswer(bool live)
{
    // m_samples holds exactly the payload size that makeBuffers allocated, so the copy ends where
    // the payload ends.
    std::memcpy(m_samples.data(), m_block->text, m_samples.size() * sizeof(unsigned short));
    const int delivered = int(std::min<size_t>(m_samples.size(), INT32_MAX));
    m_dataView->setData(m_samples.data(), m_showHex, delivered);
    const unsigned int spp = uint32_t(m_block->extra1) / uint32_t(m_frameWidth) / 2;
    if (live && m_pixelViewer)
        m_pixelViewer->setData(m_samples.data(), unsigned(m_samplesPerPixel), uint32_t(m_block->extra3));
    if (m_showAnc) {
        if (live)
            m_ancView->setData(m_samples.data(), m_samples.size(), uint32_t(m_block->value3),
                               uint32_t(m_block->value2), uint32_t(m_block->extra3));
        m_columnHeader->setPixelData(spp, kViewFormatWords);
        if (!live)
            m_dataView->setPixelData(spp, kViewFormatWords);
    } else {
        m_dataView->setPixelData(spp, uint32_t(m_block->extra3));
        m_columnHeader->setPixelData(spp, uint32_t(m_block->extra3));
    }
    // A negative extra2 would turn into a huge pixel number in the unsigned conversion.
    m_columnHeader->setPixelStart(uint32_t(std::max(0, m_block->extra2)));
}

// Needs a block from an earlier live pass, and makeBuffers renews it if the frame size has changed
// since. It then asks for all rows from 0 to the frame height.
void QFrameDataWidget::frozenFetch()
{
    if (!m_block || m_frameWidth <= 0 || m_frameHeight <= 0)
        return;
    if (!makeBuffers())
        return;
    m_samplesPerRow = int(m_frameWidth);
    readEntries();
    // If the request fails, onSearch finds zeros here instead of words from the last live answer.
    std::fill(m_samples.begin(), m_samples.end(), 0);
    if (!m_inputValid)
        return;
    m_block->size = m_blockBytes;
    m_block->command = MCMD_GET_VALUE;
    m_block->validMask = kFrozenMask;
    m_block->valueId = MCV_LINE_DATA;
    m_block->index = int32_t(m_frameWidth);
    m_block->value = 0;
    m_block->value2 = 0;
    m_block->value3 = int32_t(m_frameHeight);
    if (SetMode(m_block) == 0)
        return;
    showAnswer(false);
}

// Looks for the typed words as one unbroken run in m_samples, so a match may cross the end of a
// grid row. With no match the display stays unchanged.
void QFrameDataWidget::onSearch()
{
    if (!m_block)
        return;
    QString text = m_searchEdit->text();
    if (!text.endsWith(' '))
        text += ' ';
    std::vector<unsigned short> pattern;
    const int most = std::min(kMaxPattern, m_samplesPerRow);
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        if (int(pattern.size()) >= most)
            break;
        bool ok = false;
        const uint value = word.toUInt(&ok, m_showHex ? 16 : 10);
        // An entry that is not a number in the current base is searched as 0, and larger values
        // keep their low 16 bits: hex 12345 becomes 2345.
        pattern.push_back(ok ? static_cast<unsigned short>(value) : 0);
    }
    const auto found = std::search(m_samples.begin(), m_samples.end(), pattern.begin(), pattern.end());
    // std::search reports a match at the beginning for an empty pattern, so that case is tested
    // separately.
    if (pattern.empty() || found == m_samples.end())
        return;
    const long n = long(pattern.size());
    const long delivered = long(m_samples.size());
    const long matchStart = long(found - m_samples.begin());
    const long m = matchStart + n - 1;
    // The display keeps 16 rows below the match where the frame has them,
    // and never starts past the words delivered.
    const long cap = std::clamp(2 * m_frameWidth * (m_frameHeight - 16), 0L, delivered - 1);
    const bool capped = matchStart > cap;
    const long start = capped ? cap : matchStart;
    m_dataView->setData(m_samples.data() + start, m_showHex, int(delivered - start));
    const long p = capped ? start : m;
    const long q = p / m_samplesPerRow, r = p % m_samplesPerRow;
    const long first = vidSignalMinOffset();
    m_startPixelEdit->setRange(int(r), int(r + kGridWords));
    m_startLineEdit->setRange(int(q + first), int(q + first + kGridWords));
    // Marks are relative to the first word shown, so this is 0 unless the start was capped.
    long offset = matchStart - start;
    // SetFoundData marks cells within one row, so a longer match is split: 5 words at offset 30
    // mark 2 cells in row 0 and 3 in row 1.
    for (long left = n; left > 0;) {
        const int row = int(offset / kGridWords), column = int(offset % kGridWords);
        const int count = int(std::min<long>(left, kGridWords - column));
        m_dataView->SetFoundData(row, column, count);
        offset += count;
        left -= count;
    }
}

// The timer goes first, so no tick can arrive while the buffers are released. The cleared
// m_inputValid keeps a later updateData from requesting data. The destructor calls this again,
// which the timer test and the null test in freeBuffers allow for.
void QFrameDataWidget::closing()
{
    if (m_timer) {
        disconnect(m_timer, nullptr, this, nullptr);
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    m_inputValid = false;
    m_dataView->closing();
    m_ancView->closing();
    freeBuffers();
}
