// The widget gallery: every widget of the UI kit in its main states, painted
// offscreen into build/gallery/*.png for a person to look at. Each page is
// written twice, undimmed and at the dim level of 50 %. Each page is also
// checked: the picture has the page's size, every widget placed lies on the
// page and paints more than one colour, and every text shows (the widget's
// picture changes when its text is taken away).
#include "uikit_support.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "customslider.h"
#include "dim.h"
#include "dimselect.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "kvColor.h"
#include "kvqlineedit.h"
#include "lineaddress.h"
#include "lineselectedit.h"
#include "paintlabel.h"
#include "shaderrange.h"
#include "spinbutton.h"
#include "version.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

const QColor kPageColor(16, 17, 18);
// Half of 230, the level that stands for 100 %.
const int kHalfDim = 115;

// A page: a dark canvas on which widgets are placed at fixed positions, each
// row under a caption.
class Page : public QWidget
{
public:
    // The colours go into the page's own palette, which child widgets inherit unless they or their
    // style set others. Without the auto fill the page would not paint its window colour behind
    // them.
    explicit Page(QSize size)
    {
        resize(size);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kPageColor);
        palette.setColor(QPalette::WindowText, QColor(200, 200, 200));
        setPalette(palette);
        setAutoFillBackground(true);
    }

    // The label is a child of the page but is not added to `placed`. It skips the colour check,
    // yet its text is still checked, since that check walks through the page's children.
    void caption(const QString &text, int x, int y)
    {
        auto *label = new QLabel(text, this);
        QFont font = label->font();
        font.setPointSize(7);
        label->setFont(font);
        label->move(x, y);
        label->adjustSize();
    }

    // The caption starts 3 pixels below the widget's last row: a widget at y 26 and 60 high ends
    // at row 85, so its caption sits at 88. The geometry counts from the widget's parent but the
    // caption from the page, so the two agree only for direct children of the page.
    template <class W>
    W *place(W *widget, QRect geometry, const QString &text = QString())
    {
        widget->setGeometry(geometry);
        if (!text.isEmpty())
            caption(text, geometry.x(), geometry.bottom() + 3);
        // Guarded pointers turn null if a widget is deleted, which checkWidgets then reports
        // instead of reading freed memory.
        placed << widget;
        return widget;
    }

    // The widgets placed, which must each paint something, and those whose
    // text is not to show.
    QList<QPointer<QWidget>> placed;
    // These pointers are only compared, never followed.
    QList<QWidget *> textless;
};

// The widget's text, and a way to set it, for the kinds that show one.
bool swapText(QWidget *widget, QString *text, bool take)
{
    // With `take` the widget is emptied and its old text stored in `text`; without it, `text` is
    // put back. Both calls must therefore share the same string.
    auto swap = [&](auto get, auto set) {
        const QString was = get();
        set(take ? QString() : *text);
        if (take)
            *text = was;
        return true;
    };
    // The paint label is tried first, and its text is read through paintedText() instead of text()
    // as for the kinds below.
    if (auto *label = dynamic_cast<QPaintLabel *>(widget))
        return swap([label] { return label->paintedText(); }, [label](const QString &t) { label->setText(t); });
    if (auto *label = qobject_cast<QLabel *>(widget))
        return swap([label] { return label->text(); }, [label](const QString &t) { label->setText(t); });
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return swap([button] { return button->text(); }, [button](const QString &t) { button->setText(t); });
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return swap([edit] { return edit->text(); }, [edit](const QString &t) { edit->setText(t); });
    // Other kinds, such as combo boxes and scroll bars, leave `text` untouched, and textShows lets
    // them pass.
    return false;
}

// Whether the widget's text is drawn: the page where the widget lies
// differs without the text.
bool textShows(QWidget *page, QWidget *widget, QString *text)
{
    // The picture is cut from the page and not from the widget alone, so what lies behind or over
    // the text counts as well.
    const QRect where(widget->mapTo(page, QPoint(0, 0)), widget->size());
    const QImage with = page->grab(where).toImage();
    // With no text to take away there is nothing to compare, so the widget passes. The swap back
    // leaves it as it was.
    if (!swapText(widget, text, true) || text->isEmpty()) {
        swapText(widget, text, false);
        return true;
    }
    // Lets updates and layout changes caused by the new text run before the second picture is
    // taken.
    QApplication::processEvents();
    const QImage without = page->grab(where).toImage();
    // The text must return before the function ends, because the same page is painted again for
    // the dimmed picture.
    swapText(widget, text, false);
    QApplication::processEvents();
    return with != without;
}

// Stops at the second colour, so the answer is 0 for an empty image, 1 for a plain one and 2 for
// anything richer. It serves to tell blank from painted, not to count colours.
int coloursIn(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < 2; ++y)
        for (int x = 0; x < image.width() && seen.size() < 2; ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// Prepares what the pages share: the accent colour, one style object, the application font and the
// output directory. A test then fills a Page and hands it to save(), which paints, writes and
// checks it.
class GalleryTest : public UiKitTest
{
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        setScpColor(QColor(35, 225, 215));
        // The style is created once and kept for later tests. QWidget::setStyle takes no
        // ownership, so the object must outlive the widgets that use it.
        if (!g_pVmoStyle)
            g_pVmoStyle = new QVmoStyle;
        // A static local is initialised once per process, so the font is loaded by the first
        // gallery test and not again. The comma expression only gives the variable a value.
        static const bool fontLoaded = (loadAppFont(), true);
        Q_UNUSED(fontLoaded);
        dir = QString(VIREMO_BINARY_DIR) + "/gallery";
        QDir().mkpath(dir);
    }

    // Writes the page undimmed and dimmed; `refresh` restyles what keeps its
    // own dim styling.
    void save(Page &page, const QString &name, const std::function<void()> &refresh = {})
    {
        // The page must be shown and its events handled first, so that its children are visible
        // and laid out when they are grabbed.
        page.show();
        QApplication::processEvents();
        for (int level : {0, kHalfDim}) {
            // The level is set before `refresh` and before the grab, as both are to see it. grab()
            // paints the widgets anew, so those that read the level while painting need no
            // refresh.
            g_dim = level;
            if (refresh)
                refresh();
            // The page "style" gives style.png and style_dimmed.png.
            const QString path = dir + "/" + name + (level ? "_dimmed" : "") + ".png";
            const QImage image = page.grab().toImage();
            ASSERT_TRUE(image.save(path)) << qPrintable(path);
            ASSERT_EQ(image.size(), page.size());
            EXPECT_GT(coloursIn(image), 1) << "a blank page";
            // The widgets are checked on the undimmed picture only, where the dim level cannot
            // hide a difference.
            if (level == 0)
                checkWidgets(page, image);
        }
        // Leaves the level undimmed for the test that runs next.
        g_dim = 0;
    }

    static void checkWidgets(Page &page, const QImage &image)
    {
        for (const QPointer<QWidget> &widget : page.placed) {
            ASSERT_TRUE(widget);
            // Mapping to the page also gives the right place for nested widgets, such as those in
            // a group box.
            const QRect onPage(widget->mapTo(&page, QPoint(0, 0)), widget->size());
            SCOPED_TRACE(widget->metaObject()->className());
            EXPECT_FALSE(onPage.isEmpty());
            EXPECT_TRUE(page.rect().contains(onPage)) << "off the page";
            EXPECT_GT(coloursIn(image.copy(onPage)), 1) << "paints nothing";
        }
        // This goes through the whole tree below the page, so captions and the inner parts of
        // compound widgets are checked too, not just the widgets placed.
        for (QWidget *widget : page.findChildren<QWidget *>()) {
            if (page.textless.contains(widget))
                continue;
            QString text;
            const QPoint at = widget->mapTo(&page, QPoint(0, 0));
            // `text` is filled by the call itself, so the message can quote the text that failed
            // to show.
            EXPECT_TRUE(textShows(&page, widget, &text)) << widget->metaObject()->className() << " at " << at.x() << ","
                                                  << at.y() << " does not show \"" << text.toStdString() << "\"";
        }
    }

    QString dir;
};

// No real pointer is over the widget, so its hover state is faked twice: the attribute serves
// styles, which take their mouse-over state from it, and the event serves widgets that react to
// being entered.
void hover(QWidget *widget)
{
    widget->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

} // namespace

TEST_F(GalleryTest, ImageButtons)
{
    const char *icons[] = {"scope", "gear", "ipcamera", "monitor", "question", "shot", "data", "data_off",
                           "web", "events", "inner", "aroute", "info24", "hide_sidebar", "quad1", "quad2",
                           "quad31", "quad4", "quad6"};
    const int count = int(sizeof icons / sizeof *icons);
    // Columns are 67 pixels apart, 60 for the button and 7 for the gap, so 19 icons make a page 24
    // + 19 * 67 = 1297 wide.
    Page page(QSize(24 + count * 67, 400));
    const char *rows[] = {"normal", "selected", "greyed", "unframed"};
    for (int r = 0; r < 4; ++r) {
        page.caption(rows[r], 12, 8 + r * 96);
        for (int i = 0; i < count; ++i) {
            // One row per state and one column per icon; the icon's name is written only under the
            // first row.
            auto *button = page.place(new QImageButton(QString(":/image/%1.png").arg(icons[i]), &page),
                                      QRect(12 + i * 67, 26 + r * 96, 60, 60), r == 0 ? icons[i] : "");
            button->setSelected(r == 1);
            button->greyed = r == 2;
            button->framed = r != 3;
        }
    }
    save(page, "imagebutton");
}

TEST_F(GalleryTest, SmallImagesAtTheirSizes)
{
    Page page(QSize(760, 420));
    page.place(new QImageButton(":/image/Vmo.png", &page), QRect(12, 12, 480, 300))->framed = false;
    // The label lies over the lower edge of the picture, which ends at y 312. It is created later
    // and so stacked above it, and its transparent background lets the picture through.
    auto *version = page.place(new QLabel(versionString(), &page), QRect(12, 286, 432, 24));
    version->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    version->setStyleSheet("color: rgb(45,41,38); background: transparent;");

    const char *small[] = {"checked", "unchecked", "radio_checked", "radio_unchecked", "scene_on",
                           "scene_off", "config", "slider_knob_flat", "grad_flat", "button"};
    // Two columns of five: number 7 goes to column 1, row 3, at x 630 and y 240.
    for (int i = 0; i < 10; ++i) {
        auto *button = page.place(new QImageButton(QString(":/image/%1.png").arg(small[i]), &page),
                                  QRect(510 + (i % 2) * 120, 12 + (i / 2) * 76, 64, 64), small[i]);
        button->framed = false;
    }
    auto *sub = page.place(new QImageButton(":/image/grad_sub_flat.png", &page), QRect(12, 330, 300, 20),
                           "grad_sub_flat (cut at 300)");
    sub->framed = false;
    auto *icon = page.place(new QImageButton(":/image/Viremo.ico", &page), QRect(330, 330, 48, 48), "Viremo.ico");
    icon->framed = false;
    save(page, "images");
}

TEST_F(GalleryTest, FontButtons)
{
    Page page(QSize(560, 200));
    const char *states[] = {"normal", "hovered", "selected", "push style", "disabled", "sel. disabled"};
    for (int i = 0; i < 6; ++i) {
        auto *button = page.place(new QFontButton(&page), QRect(12 + i * 90, 16, 80, 36), states[i]);
        button->setText(i == 3 ? "Reset" : "Vector");
        button->setStylePush(i == 3);
        // The last button is both selected and disabled, to show the two states together.
        button->setSelected(i == 2 || i == 5);
        button->setEnabled(i < 4);
        if (i == 1)
            hover(button);
    }
    auto *sized = page.place(new QFontButton(&page), QRect(12, 90, 10, 10));
    sized->setString("Start Pixel");
    // The caption is added by hand because place() would go by the 10 x 10 rectangle, while this
    // takes the height the button has after setString.
    page.caption("setString", 12, 90 + sized->height() + 3);
    auto *big = page.place(new QFontButton(&page), QRect(200, 90, 60, 60), "60 x 60 \"V\"");
    big->setText("V");
    big->setStylePush(true);
    save(page, "fontbutton");
}

TEST_F(GalleryTest, StyleControls)
{
    Page page(QSize(640, 330));
    const char *states[] = {"normal", "hovered", "pressed", "on", "flat", "disabled"};
    for (int i = 0; i < 6; ++i) {
        auto *button = page.place(new QPushButton("Apply", &page), QRect(12 + i * 100, 16, 88, 28), states[i]);
        button->setStyle(g_pVmoStyle);
        if (i == 1)
            hover(button);
        button->setDown(i == 2);
        // Checkable must come first, since setChecked has no effect on a button that is not
        // checkable.
        button->setCheckable(i == 3);
        button->setChecked(i == 3);
        button->setFlat(i == 4);
        button->setEnabled(i != 5);
    }
    // The same buttons with the style's own palette, which a window gets
    // only when it asks the style to polish its palette.
    QPalette polished;
    // The style writes its colours into the palette passed by reference; nothing changes on screen
    // until a widget is given it.
    g_pVmoStyle->polish(polished);
    for (int i = 0; i < 6; ++i) {
        auto *button = page.place(new QPushButton("Apply", &page), QRect(12 + i * 100, 280, 88, 28),
                                  i == 0 ? "style palette" : "");
        button->setStyle(g_pVmoStyle);
        button->setPalette(polished);
        // The style's palette draws disabled text in the window's black.
        if (i == 5)
            page.textless << button;
        if (i == 1)
            hover(button);
        button->setDown(i == 2);
        button->setCheckable(i == 3);
        button->setChecked(i == 3);
        button->setFlat(i == 4);
        button->setEnabled(i != 5);
    }
    const char *boxes[] = {"Graticule", "Checked", "Disabled"};
    for (int i = 0; i < 3; ++i) {
        auto *check = page.place(new QCheckBox(boxes[i], &page), QRect(12 + i * 120, 80, 110, 22));
        check->setStyle(g_pVmoStyle);
        // The disabled box is checked too, so the page shows a greyed mark.
        check->setChecked(i != 0);
        check->setEnabled(i != 2);
        auto *radio = page.place(new QRadioButton(boxes[i], &page), QRect(12 + i * 120, 110, 110, 22));
        radio->setStyle(g_pVmoStyle);
        // Radio buttons with the same parent exclude each other, so without this, checking the
        // third would clear the second.
        radio->setAutoExclusive(false);
        radio->setChecked(i != 0);
        radio->setEnabled(i != 2);
    }
    const struct { const char *name; int max; bool vertical; } bars[] = {
        {"scroll", 100, false}, {"empty range", 0, false}, {"v", 100, true}, {"v empty", 0, true}};
    for (int i = 0; i < 4; ++i) {
        auto *bar = new QScrollBar(bars[i].vertical ? Qt::Vertical : Qt::Horizontal, &page);
        bar->setStyle(g_pVmoStyle);
        bar->setRange(0, bars[i].max);
        bar->setPageStep(40);
        // The range is set before, so the value is clamped to it: 30 stays 30 in a range of 0 to
        // 100 and becomes 0 in an empty one.
        bar->setValue(30);
        // The smaller side of the size hint is the bar's thickness in either direction. It depends
        // on the style, so the style has to be set before.
        const int extent = bar->sizeHint().width() < bar->sizeHint().height() ? bar->sizeHint().width()
                                                                              : bar->sizeHint().height();
        // Entries 0 and 1 are stacked at y 160 and 210; entries 2 and 3 stand side by side at x
        // 420 and 480.
        if (bars[i].vertical)
            page.place(bar, QRect(420 + (i - 2) * 60, 70, extent, 180), bars[i].name);
        else
            page.place(bar, QRect(12, 160 + i * 50, 360, extent), bars[i].name);
    }
    save(page, "style");
}

TEST_F(GalleryTest, RangesAndSliders)
{
    Page page(QSize(620, 330));
    auto *intRange = page.place(new QShaderRange(QSliderF::Int, 0, 100, 40, 10, &page), QRect(12, 12, 280, 24),
                                "Int 0..100");
    Q_UNUSED(intRange);
    page.place(new QShaderRange(QSliderF::Float, 0, 1, 0.75f, 0, &page), QRect(12, 62, 280, 24), "Float 0..1");
    page.place(new QShaderRange(QSliderF::Percent, 0, 100, 33.3f, 0, &page), QRect(12, 112, 280, 24), "Percent");
    auto *disabled = page.place(new QShaderRange(QSliderF::Int, 0, 100, 60, 10, &page), QRect(12, 162, 280, 24),
                                "disabled");
    disabled->setEnabled(false);

    const char *states[] = {"normal", "hovered", "disabled"};
    for (int i = 0; i < 3; ++i) {
        auto *slider = page.place(new QCustomSlider(Qt::Horizontal, &page), QRect(320, 12 + i * 50, 280, 20),
                                  states[i]);
        slider->setRange(0, 100);
        slider->setValue(25 + i * 25);
        if (i == 1)
            hover(slider);
        slider->setEnabled(i != 2);
    }
    auto *dim = new QDimSelect(&page);
    // As a window of its own the dialog would not appear in the page's picture; as a plain widget
    // it is painted like any other child.
    dim->setWindowFlags(Qt::Widget);
    dim->init();
    page.place(dim, QRect(320, 180, 240, 60), "dim dialog");
    save(page, "ranges");
}

TEST_F(GalleryTest, Edits)
{
    Page page(QSize(640, 300));
    auto *line = page.place(new QLineSelectEdit(&page), QRect(12, 12, 90, 26), "line select");
    line->setRange(0, 1079);
    line->setValue(540);
    auto *styled = page.place(new QLineSelectEdit(&page), QRect(130, 12, 90, 26), "restyled");
    styled->setRange(0, 1079);
    styled->setValue(1079);
    auto *off = page.place(new QLineSelectEdit(&page), QRect(248, 12, 90, 26), "disabled");
    off->setRange(0, 1919);
    off->setValue(0);
    off->setEnabled(false);
    auto *pressed = page.place(new QSpinButton("+", &page), QRect(366, 12, 16, 13), "spin pressed");
    // The button is pressed and not released, so it is still down when the page is grabbed.
    QTest::mousePress(pressed, Qt::LeftButton);

    auto *address = page.place(new QLineAddress(&page), QRect(12, 80, 300, 28), "IPv4 address");
    address->setAddress("192.168.10.200");
    auto *multicast = page.place(new QLineAddress(&page), QRect(330, 80, 300, 28), "multicast, empty");
    multicast->setIpRange(QLineAddress::Multicast);
    multicast->setAddress("");
    auto *disabledAddress = page.place(new QLineAddress(&page), QRect(12, 140, 300, 28), "disabled");
    disabledAddress->setEnabled(false);

    auto *number = page.place(new KVQLineEdit(&page), QRect(330, 140, 120, 26), "number edit");
    number->setText("1079");

    auto *label = page.place(new QPaintLabel("Start Pixel", &page), QRect(12, 200, 120, 22), "paint label");
    label->m_alignment = Qt::AlignRight;
    page.place(new QPaintLabel("Start Line", &page), QRect(150, 200, 120, 22), "left aligned");
    page.place(new QPaintLabel("", &page), QRect(290, 200, 120, 22), "empty");
    // This must directly follow the empty label, as it drops whatever was placed last.
    page.placed.removeLast(); // an empty label paints nothing
    // updateDimness runs for both pictures, each time after the new level is set.
    save(page, "edits", [styled] { styled->updateDimness(); });
}

TEST_F(GalleryTest, PaintingFunctions)
{
    Page page(QSize(620, 200));
    // The canvas is not placed, so only the check of the whole page for more than one colour
    // covers it.
    auto *canvas = new QLabel(&page);
    canvas->setGeometry(0, 0, 620, 200);
    // The drawing ends up in a pixmap, which would keep its old dimming, so it is made again for
    // each level.
    auto draw = [canvas] {
        QPixmap pixmap(canvas->size());
        pixmap.fill(kPageColor);
        QPainter painter(&pixmap);
        drawAeroButton(&painter, QRect(12, 12, 100, 40), QColor(35, 225, 215), 0.5, false, 3);
        // Moves the origin so that the same rectangle lands at x 132. The transform is reset
        // afterwards, or the drawings below would shift too.
        painter.translate(120, 0);
        drawAeroButton(&painter, QRect(12, 12, 100, 40), QColor(90, 90, 90), 0.5, true, 3);
        painter.resetTransform();
        fillFrameCr(&painter, QRect(250, 12, 100, 40), QColor(35, 225, 215), true, false, 40);
        fillInnerGlow(&painter, QRect(370, 12, 100, 40), 6, 160);
        // fillFrame stores its result through the pointer, which starts as null and is passed in
        // again for the second frame. The single delete frees what it holds at the end.
        QPixmap *frame = nullptr;
        fillFrame(&frame, QRect(0, 0, 100, 60), true, 30, 255, false);
        painter.drawPixmap(12, 80, *frame);
        fillFrame(&frame, QRect(0, 0, 100, 60), false, 30, 255, true);
        painter.drawPixmap(130, 80, *frame);
        delete frame;
        fillShine(&painter, QRect(250, 80, 100, 60), 0, true);
        fillTexture(&painter, QRect(370, 80, 100, 60), ":/image/button.png");
        // Comes last so that the dimming covers all the drawings above.
        kvDrawDim(&painter, pixmap.rect());
        // Painting must be finished before the label takes the pixmap.
        painter.end();
        canvas->setPixmap(pixmap);
    };
    save(page, "painting", draw);
}

TEST_F(GalleryTest, DarkStyleSheet)
{
    QFile file(":/theme/default.qss");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Page page(QSize(420, 220));
    // The sheet applies to the page's descendants, including those created after it is set.
    page.setStyleSheet(QString::fromLatin1(file.readAll()));
    // The widgets inside count from the group's corner: the one at (12, 24) lies at (24, 36) on
    // the page.
    auto *group = page.place(new QGroupBox("Flow", &page), QRect(12, 12, 396, 150));
    page.place(new QLabel("Destination", group), QRect(12, 24, 96, 24));
    page.place(new QLineEdit("239.1.1.1", group), QRect(110, 24, 150, 24));
    auto *combo = page.place(new QComboBox(group), QRect(110, 56, 150, 24));
    combo->addItems({"1080p59.94", "2160p50"});
    page.place(new QCheckBox("Enable", group), QRect(12, 88, 90, 24))->setChecked(true);
    // Send and Receive share a parent and exclude each other, so only Send is checked.
    page.place(new QRadioButton("Send", group), QRect(280, 24, 90, 24))->setChecked(true);
    page.place(new QRadioButton("Receive", group), QRect(280, 56, 90, 24));
    page.place(new QLineEdit("disabled", group), QRect(110, 88, 150, 24))->setEnabled(false);
    page.place(new QPushButton("Apply", &page), QRect(220, 176, 90, 30));
    page.place(new QPushButton("Cancel", &page), QRect(318, 176, 90, 30))->setEnabled(false);
    save(page, "theme");
}
