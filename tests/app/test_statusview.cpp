// The status view's cells and texts, and the texts of the frame poll.
#include "statuslabel.h"
#include "statustexts.h"
#include "statusview.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StatusTexts, CaptionChannels)
{
    // A value of 0 gives N/A whatever the mask. Otherwise the low four bits name the 608 channels
    // and 0x1000 adds 708: 0x1005 has bits 0 and 2 set, so channels 1 and 3. An empty mask is
    // unknown, while one with only other bits, such as 0x20, gives empty text.
    struct Case { int value, mask; const char *text; };
    const Case cases[] = {
        {1, 0x100F, "608 CC 1 2 3 4 708 CC"},
        {1, 0x1005, "608 CC 1 3 708 CC"},
        {1, 0x1000, "708 CC"},
        {1, 0x20, ""},
        {1, 0, "<unknown>"},
        {0, -1, "N/A"},
        {0, 0, "N/A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captionChannelText(c.value, c.mask), QString::fromLatin1(c.text)) << c.mask;
}

TEST(StatusTexts, ReferenceCodes)
{
    const std::pair<int, const char *> cases[] = {
        {1, "NONE"}, {2, "EXT"}, {4, "IN"}, {8, "CVBS"}, {16, "SVID"}, {32, "Y"},
        {64, "SDI"}, {128, "HDMI"}, {256, "PTP"}, {512, "PCR"}, {3, "???"}, {-1, "???"}, {0, "???"}};
    for (auto [code, text] : cases)
        EXPECT_EQ(referenceText(code), QString::fromLatin1(text)) << code;
}

TEST(StatusView, StartsWithNotAvailableAndTheZeroTimecode)
{
    QWidget parent;
    QStatusView view(nullptr, &parent);
    parent.resize(300, 200);
    parent.show();
    // The cell rectangles checked below hold for this size: a height of 102 makes six rows of 17
    // pixels.
    view.resize(228, 102);
    EXPECT_EQ(view.cell(QStatusView::Cell::Rp188LtcCaption)->text(), "DL:");
    EXPECT_EQ(view.cell(QStatusView::Cell::Rp188LtcFrame)->text(), "N/A");
    EXPECT_EQ(view.cell(QStatusView::Cell::CcCaption)->text(), "CC:");
    // The all-zero frame record: the zero timecode, drawn as zeros.
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcFrame)->text(), "00:00:00:00");
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcUb)->text(), "0x00000000");
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat0Label)->text(), "");
    // A QRect built from two points includes both corners, so this cell is 80 wide and 17 high, in
    // the third row. The next one ends at y 101, the last pixel line of the view.
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcFrame)->geometry(), QRect(QPoint(28, 34), QPoint(107, 50)));
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat1Cell1)->geometry(), QRect(QPoint(108, 85), QPoint(191, 101)));
}

TEST(StatusView, FrameAndUserBitsTextsAndTheLtcSignal)
{
    QStatusView view(nullptr, nullptr);
    QSignalSpy ltc(&view, &QStatusView::LtcFrame);
    QSignalSpy vitc(&view, &QStatusView::VitcFrame);
    // All bits set is not shown as a number: the frame falls back to the zero timecode, and the
    // user bits below to eight zeros.
    view.setLtcFrame(0xFFFFFFFFu);
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcFrame)->text(), "00:00:00:00");
    view.setLtcUb(0xFFFFFFFFu);
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcUb)->text(), "0x00000000");
    // User bits are padded to eight upper-case hex digits, so 0xABCD shows as 0x0000ABCD.
    view.setLtcUb(0xABCDu);
    EXPECT_EQ(view.cell(QStatusView::Cell::LtcUb)->text(), "0x0000ABCD");
    EXPECT_EQ(view.setRP188LtcFrame(QStringLiteral("N/A")), "N/A");
    // Only the setLtcFrame call counts: neither the user bits nor the RP188 row may raise
    // LtcFrame.
    ASSERT_EQ(ltc.count(), 1);
    view.setVitcFrame(5u);
    EXPECT_EQ(vitc.count(), 0);
    // The frame number takes the row's timecode type.
    view.setRP188LtcTcType(2);
    // 25 * 3600 is 90000 frames. The setter returns the text it put in the cell, 11 characters in
    // the form 00:00:00:00.
    const QString text = view.setRP188LtcFrame(25u * 3600);
    EXPECT_EQ(text.size(), 11);
    EXPECT_EQ(view.cell(QStatusView::Cell::Rp188LtcFrame)->text(), text);
}

TEST(StatusView, MaskedCellDrawsZerosUnlessNotAvailable)
{
    QStatusView view(nullptr, nullptr);
    QStatusLabel *cell = view.cell(QStatusView::Cell::LtcFrame);
    cell->setText(QStringLiteral("10:20:30:12"));
    // A masked cell keeps its real text but draws a zero for each character, separators included:
    // 11 characters become 11 zeros. N/A is exempt so that it stays readable.
    EXPECT_EQ(cell->shownText(), "00000000000");
    cell->setText(QStringLiteral("N/A"));
    EXPECT_EQ(cell->shownText(), "N/A");
    EXPECT_FALSE(view.cell(QStatusView::Cell::LtcUb)->masked());
}

TEST(StatusView, StatusRowsAndTheirEmptyingBySize)
{
    QStatusView view(nullptr, nullptr);
    view.setStatLabel(QStringLiteral("AFD:"), 0);
    // The arguments after the text are row and column, so 1, 1 lands in Stat1Cell1.
    view.setStat(QStringLiteral("8"), 0, 0);
    view.setStat(QStringLiteral("1F"), 1, 1);
    view.setStatToolTip(QStringLiteral("1080p"), 1, 0);
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat0Label)->text(), "AFD:");
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat0Cell0)->text(), "8");
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat1Cell1)->text(), "1F");
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat1Cell0)->toolTip(), "1080p");
    // A size change empties the status labels and values but keeps fixed captions such as CC:, so
    // whoever changes the size has to set the status rows again.
    view.setTextSize(11);
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat0Label)->text(), "");
    EXPECT_EQ(view.cell(QStatusView::Cell::Stat1Cell1)->text(), "");
    EXPECT_EQ(view.cell(QStatusView::Cell::CcCaption)->text(), "CC:");
}

// Counts the pixels brighter than 96 on the 0 to 255 grey scale, so the dark background and the
// faintest glyph edges are left out.
int litPixels(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 96 ? 1 : 0;
    return lit;
}

// Every value the polls write shows whole: no cell lies over another or
// past the column, and each draws as many lit pixels as the same text at
// the same size in a roomy cell (a cut digit or descender draws fewer).
TEST(StatusView, EveryValueShowsWhole)
{
    QWidget parent;
    parent.resize(192, 110);
    QStatusView view(nullptr, &parent);
    parent.show();
    view.resize(192, 110);
    view.setRP188LtcFrame(QStringLiteral("23:59:59:29"));
    view.setRP188LtcUb(0x89CA0001u);
    view.setCCType(QStringLiteral("CC Detected"));
    view.setCCChan(captionChannelText(1, 0x1001));
    view.setStatLabel(QStringLiteral("VPID:"), 0);
    view.setStat(QStringLiteral("89CA0001"), 0, 0);
    view.setStat(QStringLiteral("0"), 0, 1);
    view.setStatLabel(QStringLiteral("REF:"), 1);
    view.setStat(referenceText(4), 1, 0);
    view.setStat(QStringLiteral("Locked to input"), 1, 1);
    view.grab().toImage().save(QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/statusview-whole.png");

    const QList<QStatusLabel *> cells = view.findChildren<QStatusLabel *>();
    // Makes sure the search found every cell; the loop below would otherwise pass over missing
    // ones without a word.
    ASSERT_EQ(cells.size(), QStatusView::kCellCount);
    for (QStatusLabel *cell : cells) {
        SCOPED_TRACE(cell->text().toStdString());
        EXPECT_TRUE(view.rect().contains(cell->geometry()));
        for (QStatusLabel *other : cells) {
            if (other != cell) {
                EXPECT_FALSE(cell->geometry().intersects(other->geometry())) << other->text().toStdString();
            }
        }
        if (cell->text().isEmpty())
            continue;
        // The reference label belongs to the parent, not the view, so it is no cell of the view,
        // and it goes at the end of each round.
        QStatusLabel roomy(&parent);
        roomy.setGeometry(0, 0, 400, 60);
        // The size search settles one point below the size that fits, so one more is asked for
        // here. The assertion further down confirms that both labels draw at the same size,
        // without which the pixel counts could not be compared.
        roomy.setTextSize(cell->textSize() + 1);
        roomy.setMasked(cell->masked());
        roomy.setText(cell->text());
        ASSERT_EQ(roomy.textSize(), cell->textSize());
        // Two blank pictures would have equal counts, so the cell must first show that it draws
        // something.
        EXPECT_GT(litPixels(cell->grab().toImage()), 0);
        EXPECT_EQ(litPixels(cell->grab().toImage()), litPixels(roomy.grab().toImage()));
    }
}

TEST(StatusLabel, SizeSearchEndsForATinyCell)
{
    QWidget parent;
    QStatusLabel label(&parent);
    label.setText(QStringLiteral("A very long status text"));
    label.setGeometry(0, 0, 1, 1);
    // No size fits the text into one pixel, so the search has to stop at its lower limit of 1
    // instead of counting down past it.
    EXPECT_EQ(label.bestTextSize(40), 1);
    label.setGeometry(0, 0, 400, 40);
    const long size = label.bestTextSize(11);
    EXPECT_EQ(size, 10);   // fits at 11, one point below
}

// The frame poll sets several cells in a row: each new text asks for a paint
// of its cell, drawn together once the poll is over (a window of GL panels
// composes itself whole for every paint it flushes).
TEST(StatusView, NewTextsPaintTogetherAfterThePoll)
{
    // Counts paint events on the way to the cells and returns false, so each cell still gets its
    // event and paints as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QWidget parent;
    QStatusView view(nullptr, &parent);
    parent.resize(300, 200);
    view.resize(228, 102);
    parent.show();
    // The first paints of the new window have to be over before the filters go in, or they would
    // be counted too.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QStatusView::Cell cells[] = {QStatusView::Cell::LtcFrame, QStatusView::Cell::LtcUb};
    for (QStatusView::Cell c : cells)
        view.cell(c)->installEventFilter(&counter);
    view.setLtcFrame(QStringLiteral("10:00:00:01"));
    view.setLtcUb(QStringLiteral("0x00000001"));
    view.setLtcFrame(QStringLiteral("10:00:00:01")); // the same text again
    // No event loop has run since the texts were set, so any paint counted here would have been
    // made directly by a setter.
    EXPECT_EQ(counter.paints, 0) << "painted while the poll runs";
    // Runs the event loop until the count is reached. Three calls give two paints, one for each
    // cell, because the repeated text adds none.
    QTRY_COMPARE(counter.paints, 2);
}

} // namespace

namespace {

// A picture of the view with every row filled, for a person to look at.
TEST(StatusView, Screenshot)
{
    QWidget parent;
    parent.resize(240, 110);
    QStatusView view(nullptr, &parent);
    parent.show();
    view.resize(228, 102);
    view.setRP188LtcFrame(QStringLiteral("10:00:00:00"));
    view.setRP188LtcUb(0x12345678u);
    view.setLtcFrame(QStringLiteral("10:00:01:05"));
    view.setCCType(QStringLiteral("CC Detected"));
    view.setCCChan(captionChannelText(1, 0x1001));
    view.setStatLabel(QStringLiteral("AFD:"), 0);
    view.setStat(QStringLiteral("8"), 0, 0);
    view.setStat(QStringLiteral("0"), 0, 1);
    view.setStatLabel(QStringLiteral("REF:"), 1);
    view.setStat(referenceText(64), 1, 0);
    const QImage shot = view.grab().toImage();
    // The picture has the size of the view, not of its larger parent, because only the view is
    // grabbed.
    EXPECT_EQ(shot.size(), QSize(228, 102));
    // Saving is part of the check here, so TMPDIR must name a writable directory; when it is unset
    // the path starts at the root.
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/statusview.png"));
}

} // namespace
