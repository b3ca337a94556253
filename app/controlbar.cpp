/*
 * Lays out the main window's tool buttons and turns their clicks into calls on the parent's slots.
 * Some buttons are tied to a parent slot directly; others run a slot of the bar first, which emits
 * a signal that the constructor has also tied to the parent. The data button alternates between
 * two such slots, and the shot button opens a menu. Positions are absolute and set again at each
 * resize, which picks a full or a compact layout by height and then asks the board whether to show
 * the two proc amp buttons.
 */
#include "controlbar.h"

#include "appfont.h"
#include "boardgateway.h"
#include "connectbyname.h"
#include "dim.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "imagetoggle.h"
#include "kvColor.h"
#include "mediacmdblock.h"

#include <zivereraz.h>

#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QUrl>

#include <cstring>

namespace {

constexpr int kButton = 60;
// A 60-pixel button and a 7-pixel gap, so the three columns start at 0, 67 and 134 and end at 194.
constexpr int kPitch = 67;
constexpr int kBottomRowTop = 272;
constexpr int kBottomSecondLeft = 68;
// Height the whole grid needs; a shorter bar (the default 850-pixel window)
// puts the last two rows' six buttons into one row of small ones under the
// third row, so every button stays reachable.
constexpr int kFullGridHeight = kBottomRowTop + kButton;
constexpr int kSmallButton = 31;
// Six slots at this pitch end at 5 * 32 + 31 = 191, within the 194 pixels that the three full-size
// columns take.
constexpr int kSmallPitch = 32;
// The third row ends at 2 * 67 + 60 = 194, so the small row, at 199, clears it by 5 pixels and
// ends at 230.
constexpr int kSmallRowTop = 3 * kPitch - 2;
const QColor kAccent(35, 225, 215);

QRect cell(int column, int row)
{
    return QRect(column * kPitch, row * kPitch, kButton, kButton);
}

QRect smallCell(int slot)
{
    return QRect(slot * kSmallPitch, kSmallRowTop, kSmallButton, kSmallButton);
}

QImageButton *imageButton(const char *resource, const char *tip, QWidget *bar)
{
    auto *button = new QImageButton(QString::fromLatin1(resource), bar);
    button->setToolTip(QString::fromLatin1(tip));
    return button;
}

QFontButton *letterButton(const QString &letter, const char *tip, QWidget *bar)
{
    auto *button = new QFontButton(bar);
    button->setString(letter);
    button->setToolTip(QString::fromLatin1(tip));
    button->setStylePush(true);
    button->setAltColor(kAccent);
    button->setSelected(false);
    return button;
}

// Whether the board layer offers the dialog: SetMode sends nothing without a
// channel, so the default answer -1 hides the button.
bool boardOffers(MEDIACMD &cmd, uint32_t valueId)
{
    cmd.valueId = valueId;
    // Set anew for each query because the caller reuses one block: a 1 left from the previous
    // query could otherwise show a button the board had not answered for.
    cmd.value = -1;
    return SetMode(&cmd) != -1 && cmd.value == 1;
}

} // namespace

QControlBar::QControlBar(QWidget *parent) : QWidget(parent)
{
    scopeButton = imageButton(":/image/scope.png", "Scope Setup", this);
    setupButton = imageButton(":/image/gear.png", "System Configuration", this);
    ipButton = imageButton(":/image/ipcamera.png", "IP Setup", this);
    dataButton = imageButton(":/image/data.png", "Hex Data View", this);
    shotButton = imageButton(":/image/shot.png", "Capture Image", this);
    displayModeButton = imageButton(":/image/monitor.png", "Display Mode", this);
    helpButton = imageButton(":/image/question.png", "Manual/Help", this);
    routingButton = imageButton(":/image/aroute.png", "Audio Routing", this);
    videoProcButton = letterButton(tr("V"), "Video Proc Amp", this);
    audioProcButton = letterButton(tr("A"), "Audio Proc Amp", this);
    sidebarButton = imageButton(":/image/hide_sidebar.png", "Hide sidebar", this);

    // These slots are looked up by text at run time, so renaming one in the parent still compiles;
    // the failed connection is logged and its button then does nothing.
    connectByName(videoProcButton, SIGNAL(clicked()), parent, SLOT(onVidDialog()));
    connectByName(audioProcButton, SIGNAL(clicked()), parent, SLOT(onAudDialog()));
    connectByName(scopeButton, SIGNAL(clicked()), parent, SLOT(onConfig()));
    connectByName(setupButton, SIGNAL(clicked()), parent, SLOT(onSetup()));
    connectByName(sidebarButton, SIGNAL(clicked()), parent, SLOT(hideSidebar()));
    connectByName(ipButton, SIGNAL(clicked()), parent, SLOT(onIpSetup()));
    // The initial state: the first click shows the data, and from then on onData and onScope
    // rewire this click between them.
    connect(dataButton, &QImageButton::clicked, this, &QControlBar::onData);
    connectByName(this, SIGNAL(showData()), parent, SLOT(onData()));
    connectByName(this, SIGNAL(showScope()), parent, SLOT(onScope()));
    connect(shotButton, &QImageButton::clicked, this, &QControlBar::onScreenShot);
    connectByName(this, SIGNAL(screenShot()), parent, SLOT(onScreenShot()));
    connectByName(this, SIGNAL(frameShot()), parent, SLOT(onFrameShot()));
    connectByName(this, SIGNAL(frameJpg()), parent, SLOT(onFrameJpg()));
    connectByName(this, SIGNAL(LoadFrame()), parent, SLOT(onLoadFrame()));
    connectByName(this, SIGNAL(LoadFrameJpg()), parent, SLOT(onLoadFrameJpg()));
    connect(helpButton, &QImageButton::clicked, this, &QControlBar::onManual);
    connectByName(displayModeButton, SIGNAL(clicked()), parent, SLOT(onShowShaders()));

    eventsButton = imageButton(":/image/events.png", "Event Log", this);
    connectByName(eventsButton, SIGNAL(clicked()), parent, SLOT(onEvents()));
    webButton = imageButton(":/image/web.png", "Web Page Access", this);
    connectByName(webButton, SIGNAL(clicked()), parent, SLOT(onWebVmo()));
    areaButton = new QImageToggle(QStringLiteral(":/image/inner.png"), this);
    areaButton->setToolTip(QStringLiteral("Area Select"));
    areaButton->noDim = true;
    connectByName(areaButton, SIGNAL(clicked()), parent, SLOT(onInnerScale()));
    connectByName(routingButton, SIGNAL(clicked()), parent, SLOT(onARoute()));
    infoButton = imageButton(":/image/info24.png", "Info", this);
    connectByName(infoButton, SIGNAL(clicked()), parent, SLOT(onAbout()));
    infoButton->show();
}

void QControlBar::setDisplayCount(int count)
{
    const char *image = ":/image/quad1.png";
    switch (count) {
    case 2: image = ":/image/quad2.png"; break;
    case 3: image = ":/image/quad31.png"; break;
    case 4: image = ":/image/quad4.png"; break;
    case 6: image = ":/image/quad6.png"; break;
    default: break;
    }
    scopeButton->setResource(QString::fromLatin1(image));
}

void QControlBar::checkDialogButtonsVisibility()
{
    MEDIACMD cmd = mediaCmdGet(0, MCMD_MASK_VALUE);
    videoProcButton->setVisible(boardOffers(cmd, MCV_VIDEO_PROC_AMP));
    audioProcButton->setVisible(boardOffers(cmd, MCV_AUDIO_PROC_AMP));
}

void QControlBar::onData()
{
    // Moves the click to onScope, so the same button toggles: one click emits showData, the next
    // showScope. Qt does not run a connection made during an emission in that same emission, so
    // the click that got here does not go on to onScope.
    disconnect(dataButton, &QImageButton::clicked, this, &QControlBar::onData);
    connect(dataButton, &QImageButton::clicked, this, &QControlBar::onScope);
    dataButton->setResource(QStringLiteral(":/image/data_off.png"));
    emit showData();
}

void QControlBar::onScope()
{
    // The reverse of onData; without this disconnect, the next click would run both slots and emit
    // both showScope and showData.
    disconnect(dataButton, &QImageButton::clicked, this, &QControlBar::onScope);
    connect(dataButton, &QImageButton::clicked, this, &QControlBar::onData);
    dataButton->setResource(QStringLiteral(":/image/data.png"));
    emit showScope();
}

void QControlBar::onHideOptions(bool) {}

void QControlBar::onScreenShot()
{
    QString style;
    AppendStyle(style, "color", Qt::white);
    AppendStyle(style, "background-color", QColor(20, 20, 20));
    AppendStyle(style, "border-color", QColor(100, 160, 245));
    AppendStyle(style, "selection-color", Qt::white);
    AppendStyle(style, "selection-background-color", kAccent);
    style += QStringLiteral("font: %1pt \"%2\";").arg(validateFontSize(14)).arg(font().family());

    // The menu has no parent, so deletion on close is what frees it; popup() below returns at
    // once, and a menu on the stack would be gone before the user could choose.
    auto *menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(style);
    menu->addAction(tr("Capture Display"), this, &QControlBar::screenShot);
    menu->addAction(tr("Capture Frame (JPG)"), this, &QControlBar::frameJpg);
    menu->addSeparator();
    menu->addAction(tr("Save Frame"), this, &QControlBar::frameShot);
    menu->addAction(tr("Load Frame"), this, &QControlBar::LoadFrame);
    menu->addSeparator();
    connectByName(menu->addAction(tr("Save Preset")), SIGNAL(triggered()), parentWidget(),
                  SLOT(savePreset()));
    connectByName(menu->addAction(tr("Load Preset")), SIGNAL(triggered()), parentWidget(),
                  SLOT(loadPreset()));
    menu->popup(shotButton->mapToGlobal(QPoint(0, 0)));
}

void QControlBar::onManual()
{
    char path[KVOS_MAX_PATH] = {};
    kvOSGetAppDir(path);
    const QByteArray manual = tr("/ZivorurEdiza_v8.pdf").toUtf8();
    const std::size_t used = std::strlen(path);
    // strncat writes a terminator after the bytes it copies, so one byte is held back for it; a
    // name longer than the room is cut, not written past the buffer.
    const std::size_t room = sizeof path - 1 - used;
    std::strncat(path, manual.constData(), room);
    const QString file = QDir::cleanPath(QString::fromUtf8(path));
    // The viewer is asked only when the file exists; a missing file and a failed open both fall
    // through to the message below.
    if (kvOSFileExists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return;
    // Without a manual (or a viewer for it) the button says where it looked.
    auto *box = new QMessageBox(QMessageBox::Information, tr("Manual/Help"),
                                tr("The manual could not be opened. It is expected at:\n%1").arg(file),
                                QMessageBox::Ok, this);
    // open() does not wait for an answer, so the box must outlive this method; without the
    // attribute, closed boxes would pile up as children of the bar.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void QControlBar::resizeEvent(QResizeEvent *)
{
    scopeButton->setGeometry(cell(0, 0));
    setupButton->setGeometry(cell(1, 0));
    ipButton->setGeometry(cell(2, 0));
    displayModeButton->setGeometry(cell(0, 1));
    helpButton->setGeometry(cell(1, 1));
    shotButton->setGeometry(cell(2, 1));
    dataButton->setGeometry(cell(0, 2));
    webButton->setGeometry(cell(1, 2));
    eventsButton->setGeometry(cell(2, 2));
    // The limit is 272 + 60 = 332: a bar 332 pixels high gets the full grid, one of 331 the small
    // row. Both branches place the same six buttons, so a resize across the limit leaves none at
    // its old size.
    if (height() >= kFullGridHeight) {
        areaButton->setGeometry(cell(0, 3));
        // The one free cell of the grid: shown only on boards that offer the dialog.
        audioProcButton->setGeometry(cell(1, 3));
        routingButton->setGeometry(cell(2, 3));
        infoButton->setGeometry(cell(2, 4));
        videoProcButton->setGeometry(0, kBottomRowTop, kButton, kButton);
        sidebarButton->setGeometry(kBottomSecondLeft, kBottomRowTop, kButton, kButton);
    } else {
        // Area Select stays under the first column and Audio Routing under
        // the third, where a user of the full grid looks for them.
        areaButton->setGeometry(smallCell(0));
        videoProcButton->setGeometry(smallCell(1));
        audioProcButton->setGeometry(smallCell(2));
        sidebarButton->setGeometry(smallCell(3));
        infoButton->setGeometry(smallCell(4));
        routingButton->setGeometry(smallCell(5));
    }
    // Hidden buttons have been placed too, so one that the board now offers appears in its right
    // spot.
    checkDialogButtonsVisibility();
}

void QControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kvDrawDim(&painter, rect());
}
