// Every window and option page the program opens, at its default size: each
// visible control lies inside its window (and every widget around it), no
// two controls lie over each other, and no label or button cuts its text.
// Each window is also photographed into the test's folder for a person.
#include "mainwindow_fixture.h"

#include "audiorouting.h"
#include "audiometerctrl.h"
#include "controlbar.h"
#include "controlgroup.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "imagetoggle.h"
#include "mainwindow.h"
#include "mainwindowinside.h"
#include "scopeconfig.h"
#include "setupwindow.h"
#include "shaderconfig.h"
#include "splashframe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {

// Decides what the fit checks look at. A label counts only while it has text, so an empty or
// picture-only label may lie under other controls without being reported.
bool isControl(QWidget *w)
{
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
           qobject_cast<QAbstractSlider *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
           (qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->text().isEmpty());
}

// A control that is part of another (a combo box's edit, a spin box's
// field, a list's rows) is the other's business.
bool insideAnotherControl(QWidget *w, QWidget *window)
{
    // The walk ends before the window itself, so a control placed directly in the window is never
    // taken for a part of another.
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) || qobject_cast<QAbstractItemView *>(p) || p->inherits("QLineSelectEdit"))
            return true;
    return false;
}

// Builds the name used in fault messages from the class and a text, for example QLabel "Gain". A
// button without text is named by its tooltip, and the text is cut to 40 characters to keep the
// message readable.
QString nameOf(QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text().isEmpty() ? b->toolTip() : b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    else
        text = w->toolTip();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text.left(40));
}

// The width a control's text needs, or 0 where the control draws its own.
int textWidthNeeded(QWidget *w)
{
    // A wrapping label can break its text into more lines, and a picture or declared rich text has
    // no single line to measure, so these are left out of the width check.
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->wordWrap() || !l->pixmap(Qt::ReturnByValue).isNull() || l->textFormat() == Qt::RichText)
            return 0;
        return l->sizeHint().width();
    }
    // The size hint includes the check mark or radio dot as well as the text, so it can be
    // compared with the control's whole width.
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        return static_cast<QAbstractButton *>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    return 0;
}

// Gathers the controls once, then checks each alone for place and text width, and afterwards every
// pair for overlap. It returns all faults together, so one run shows everything wrong with a
// window; an empty list means the window fits.
QStringList layoutFaults(QWidget *window)
{
    QList<QWidget *> controls;
    // Hidden option pages are left out because their controls may share the same place as the
    // visible ones. The search also returns child windows, which have a layout of their own and
    // are excluded.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && isControl(w) && !insideAnotherControl(w, window) && !w->isWindow())
            controls << w;
    QStringList faults;
    for (QWidget *w : controls) {
        // Inside every widget around it, up to the window.
        for (QWidget *p = w->parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
            // The control's rectangle is translated into the coordinates of the surrounding widget
            // under test. In a 200-pixel-wide parent, a 60-pixel control at x = 140 ends at pixel
            // 199 and fits; at x = 150 it ends at 209 and is a fault.
            const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
            if (!p->rect().contains(r)) {
                faults << QStringLiteral("%1 at (%2,%3 %4x%5) lies outside %6 (%7x%8)")
                              .arg(nameOf(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                              .arg(QString::fromLatin1(p->metaObject()->className()))
                              .arg(p->width()).arg(p->height());
                // One report per control is enough: the innermost widget it sticks out of is
                // named, and the widgets further out are not tried.
                break;
            }
            // The window has been tested by now. A widget that owns the window is no part of its
            // layout, so the walk must not go on to it.
            if (p == window)
                break;
        }
        const int needed = textWidthNeeded(w);
        // A need of 0 never exceeds a width, so controls that are not measured pass. A label
        // needing 95 pixels in 80 is reported as "80 of 95 pixels".
        if (needed > w->width())
            faults << QStringLiteral("%1 cuts its text (%2 of %3 pixels)").arg(nameOf(w)).arg(w->width()).arg(needed);
    }
    for (int i = 0; i < controls.size(); ++i) {
        // Controls may have different parents, so both rectangles are brought into window
        // coordinates before they are compared. Starting j at i + 1 reports each pair once and
        // never compares a control with itself. Controls that merely touch, one ending at pixel 59
        // and the next starting at 60, do not intersect.
        const QRect a(controls[i]->mapTo(window, QPoint(0, 0)), controls[i]->size());
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect b(controls[j]->mapTo(window, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(controls[i]), nameOf(controls[j]));
        }
    }
    return faults;
}

// Into the test's folder, and into $VIREMO_E2E_SHOTS when set, for a person.
void photograph(QWidget *window, const QString &name)
{
    // The picture is rendered from the widget, so other windows lying over it do not show. A
    // failed save does not fail the test.
    const QImage shot = window->grab().toImage();
    shot.save(QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/" + name + ".png");
    const QString keep = qEnvironmentVariable("VIREMO_E2E_SHOTS");
    if (!keep.isEmpty())
        shot.save(keep + "/" + name + ".png");
}

void expectFits(QWidget *window, const QString &name)
{
    // Pending show, resize and layout events must be handled first, or the check would measure old
    // positions. The picture is taken before the check, so it exists for a failing window too.
    QCoreApplication::processEvents();
    photograph(window, name);
    const QStringList faults = layoutFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
}

} // namespace

TEST_F(MainWindowTest, MainWindowAtItsDefaultSizeShowsEveryControlWhole)
{
    MainWindow &w = build();
    w.show();
    w.resize(1280, 850);
    w.reposition();
    expectFits(&w, "main-1280x850");
    // The bar's last buttons are on screen, inside the window.
    for (QWidget *button : {static_cast<QWidget *>(inside(w).m_controlBar->infoButton),
                            static_cast<QWidget *>(inside(w).m_controlBar->sidebarButton),
                            static_cast<QWidget *>(inside(w).m_controlBar->routingButton),
                            static_cast<QWidget *>(inside(w).m_controlBar->areaButton)}) {
        // The fit check skips hidden controls; this one tests the position of these four buttons
        // whether they are visible or not.
        const QRect r(button->mapTo(&w, QPoint(0, 0)), button->size());
        EXPECT_TRUE(w.rect().contains(r)) << button->toolTip().toStdString();
    }
    // And in a tall window the whole grid.
    w.resize(1280, 1000);
    w.reposition();
    expectFits(&w, "main-1280x1000");
    // The geometry is relative to the button's parent, not to the window. With the extra height
    // the button must have its full 60 by 60 pixels.
    EXPECT_EQ(inside(w).m_controlBar->infoButton->geometry(), QRect(134, 268, 60, 60));
}

TEST_F(MainWindowTest, HiddenSidebarComesBackByItsButtonAndByEscape)
{
    MainWindow &w = build();
    w.show();
    w.resize(1280, 850);
    w.reposition();
    inside(w).m_controlBar->sidebarButton->click();
    // isHidden() asks for the widget's own hidden state, independent of whether its parents are on
    // screen.
    ASSERT_TRUE(inside(w).m_controlBar->isHidden());
    QImageButton *showButton = nullptr;
    // The button that brings the sidebar back is found by its tooltip, and only counts while it is
    // visible in the window.
    for (QImageButton *b : w.findChildren<QImageButton *>())
        if (b->toolTip() == "Show sidebar" && b->isVisibleTo(&w))
            showButton = b;
    ASSERT_NE(showButton, nullptr) << "no way back";
    EXPECT_TRUE(w.rect().contains(showButton->geometry()));
    photograph(&w, "main-sidebar-hidden");
    showButton->click();
    EXPECT_FALSE(inside(w).m_controlBar->isHidden());
    EXPECT_FALSE(inside(w).m_audioMeter->isHidden());
    // The way back must vanish together with its purpose, or it would lie over the restored
    // sidebar.
    EXPECT_TRUE(showButton->isHidden());

    inside(w).m_controlBar->sidebarButton->click();
    ASSERT_TRUE(inside(w).m_controlBar->isHidden());
    // The key goes straight to the window and is handled before sendEvent() returns, so neither
    // keyboard focus nor a wait is needed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &escape);
    EXPECT_FALSE(inside(w).m_controlBar->isHidden());
}

TEST_F(MainWindowTest, ToolWindowsAtTheirDefaultSizeShowEveryControlWhole)
{
    MainWindow &w = build();
    w.show();
    w.resize(1280, 850);
    w.reposition();

    // Scope Config with every scope type's option page.
    w.onConfig();
    ASSERT_TRUE(inside(w).m_scopeConfig->isVisible());
    QControlGroup *group = inside(w).m_scopeConfig->optionGroup();
    // All types share one window whose page changes with the selection, so each is checked in turn
    // and its picture is named by the type's number.
    for (const QControlGroup::Control type :
         {QControlGroup::Picture, QControlGroup::Vector, QControlGroup::Wave, QControlGroup::WaveRGB,
          QControlGroup::Histogram, QControlGroup::Chromaticity, QControlGroup::Status, QControlGroup::IPTiming,
          QControlGroup::AncMonitor, QControlGroup::AudioMeters, QControlGroup::SurroundMeters,
          QControlGroup::LoudnessMeters, QControlGroup::YCbCrVector, QControlGroup::ChannelPlot,
          QControlGroup::YCPeak, QControlGroup::LumaQVector, QControlGroup::ColorCube, QControlGroup::LumaPeak,
          QControlGroup::BarGamut, QControlGroup::AVSync, QControlGroup::StreamInfo,
          QControlGroup::AudioSpectrum, QControlGroup::AudioVector, QControlGroup::AudioPhase,
          QControlGroup::AudioHistogram, QControlGroup::AudioWave}) {
        group->setSelected(type, false);
        expectFits(inside(w).m_scopeConfig, QStringLiteral("scope-config-type-%1").arg(int(type)));
    }
    // The histogram's H/S scope page, with its rows of command buttons.
    group->setSelected(QControlGroup::Histogram, false);
    QComboBox *histoType = group->dropDown(QControlGroup::DdHistoType);
    ASSERT_NE(histoType, nullptr);
    histoType->setCurrentIndex(histoType->findText("H/S Scope"));
    // Guards the check below: a missing list entry gives index -1, the page would not switch, and
    // the wrong page could pass as fitting.
    ASSERT_TRUE(group->pushButton(QControlGroup::BtnCalibSet)->isVisibleTo(inside(w).m_scopeConfig));
    expectFits(inside(w).m_scopeConfig, "scope-config-hs-scope");
    inside(w).m_scopeConfig->hide();

    ASSERT_NE(inside(w).m_shaderConfig, nullptr);
    w.onShowShaders();
    expectFits(inside(w).m_shaderConfig, "monitor-settings");
    inside(w).m_shaderConfig->hide();

    w.onARoute();
    ASSERT_TRUE(inside(w).m_audioRouting->isVisible());
    expectFits(inside(w).m_audioRouting, "audio-routing");

    // Shown with show(), which returns at once, so the test can measure the dialog without a modal
    // loop.
    QSetupWindow setup(true, &w);
    setup.show();
    expectFits(&setup, "setup");
}

// Tool windows open over the program, not at the screen's corner, and the
// two non-modal ones close on Escape like the dialogs do.
TEST_F(MainWindowTest, ToolWindowsOpenOverTheProgramAndCloseOnEscape)
{
    MainWindow &w = build();
    w.show();
    // The program is kept off the screen's corner so that a misplaced tool window can be told
    // apart. One of 300 by 200 pixels at (0,0) has its centre at (149,99), outside a program
    // window that starts at (200,150).
    w.setGeometry(200, 150, 1280, 850);
    w.reposition();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    w.onARoute();
    ASSERT_TRUE(inside(w).m_audioRouting->isVisible());
    // A large window in the corner could still have its centre over the program, so the corner is
    // ruled out separately.
    EXPECT_NE(inside(w).m_audioRouting->frameGeometry().topLeft(), screen.topLeft());
    EXPECT_TRUE(w.geometry().contains(inside(w).m_audioRouting->geometry().center()));
    QTest::keyClick(inside(w).m_audioRouting, Qt::Key_Escape);
    EXPECT_FALSE(inside(w).m_audioRouting->isVisible());

    w.onConfig();
    ASSERT_TRUE(inside(w).m_scopeConfig->isVisible());
    QTest::keyClick(inside(w).m_scopeConfig, Qt::Key_Escape);
    EXPECT_FALSE(inside(w).m_scopeConfig->isVisible());

    w.onAbout();
    ASSERT_NE(inside(w).m_aboutFrame, nullptr);
    EXPECT_TRUE(w.geometry().contains(inside(w).m_aboutFrame->geometry().center()));
}
