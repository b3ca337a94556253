#include "scopeview.h"

#include "appfont.h"
#include "boardgateway.h"
#include "dim.h"
#include "imagebutton.h"
#include "kvColor.h"
#include "mediacmdblock.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kMenuButtonSize = 48;
const QColor kBackground(0, 0, 0);

bool validPanel(int panel)
{
    return panel >= 0 && panel < QScopeView::kPanels;
}

} // namespace

QScopeView::QScopeView(QWidget *parent) : QWidget(parent)
{
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(14));
    setFont(font);

    m_menuButton = new QImageButton(QStringLiteral(":/image/config.png"), this);
    m_menuButton->hide();
    connect(m_menuButton, &QImageButton::clicked, this, &QScopeView::popMenu);
    buildMenu();
}

QScopeView::~QScopeView()
{
    delete m_menu;
}

void QScopeView::buildMenu()
{
    QString style;
    AppendStyle(style, "color", Qt::white);
    AppendStyle(style, "background-color", QColor(20, 20, 20));
    AppendStyle(style, "border-color", QColor(100, 160, 245));
    AppendStyle(style, "selection-color", Qt::white);
    AppendStyle(style, "selection-background-color", QColor(35, 225, 215));
    style += QStringLiteral("font: %1pt \"%2\";").arg(validateFontSize(20)).arg(font().family());

    m_menu = new QMenu();
    m_menu->setStyleSheet(style);
    QMenu *view = m_menu->addMenu(tr("View"));
    m_dataAction = view->addAction(tr("Data View"), this, &QScopeView::toggleData);
    m_freezeAction = view->addAction(tr("Freeze"), this, &QScopeView::toggleFreeze);
    m_freezeAction->setCheckable(true);
    m_menu->addSeparator();
    QMenu *capture = m_menu->addMenu(tr("Capture"));
    capture->addAction(tr("Display"), this, &QScopeView::onScreenShot);
    capture->addAction(tr("Save Frame (JPG)"), this, &QScopeView::onFrameJpg);
    capture->addSeparator();
    capture->addAction(tr("Save Frame"), this, &QScopeView::onFrameShot);
    capture->addAction(tr("Load Frame"), this, &QScopeView::onLoadFrame);
    capture->addSeparator();

    QWidget *owner = parentWidget();
    if (!owner)
        return;
    // The owner's slots are found by name: a missing one is logged by Qt.
    connect(m_menu->addAction(tr("Scope Layout")), SIGNAL(triggered()), owner, SLOT(onConfig()));
    connect(m_menu->addAction(tr("Settings")), SIGNAL(triggered()), owner, SLOT(onSetup()));
    connect(m_menu->addAction(tr("Quit")), SIGNAL(triggered()), owner, SLOT(onClose()));
    connect(this, SIGNAL(showData()), owner, SLOT(onData()));
    connect(this, SIGNAL(showScope()), owner, SLOT(onScope()));
    connect(this, SIGNAL(snapShot(int)), owner, SLOT(snapShot(int)));
    connect(this, SIGNAL(LoadFrame()), owner, SLOT(onLoadFrame()));
    connect(this, SIGNAL(LoadFrameJpg()), owner, SLOT(onLoadFrameJpg()));
}

void QScopeView::close()
{
    m_closing = true;
    StopTimers();
}

void QScopeView::setFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    m_menuButton->setVisible(fullScreen);
    reposition();
}

void QScopeView::updateDimness()
{
    update();
}

void QScopeView::setDisplayCount(long count)
{
    m_displayCount = count;
    update();
}

void QScopeView::setDrawType(int panel, int column, int row, unsigned int type, bool)
{
    if (!validPanel(panel))
        return;
    m_records[panel].column = column;
    m_records[panel].row = row;
    m_records[panel].type = type;
    if (panel == 0)
        m_dataShown = type == 8;
    update();
}

void QScopeView::setDrawType(unsigned int type)
{
    m_singleDrawType = type;
}

void QScopeView::setDrawInfo(int panel, int column, int row, unsigned int type, unsigned int flags,
                             unsigned int intensity, unsigned int quality,
                             unsigned int gratBrightness, bool reposition)
{
    if (!validPanel(panel))
        return;
    DrawRecord &record = m_records[panel];
    record.flags = flags;
    record.intensity = intensity;
    record.quality = quality;
    record.gratBrightness = gratBrightness;
    setDrawType(panel, column, row, type, reposition);
}

void QScopeView::setDrawFlags(int panel, unsigned int flags, bool)
{
    if (validPanel(panel) && flags != 0xFFFFFFFFu)
        m_records[panel].flags = flags;
}

void QScopeView::setDrawFlags(unsigned int) {}

unsigned int QScopeView::setQuality(int panel, unsigned int value)
{
    if (validPanel(panel))
        m_records[panel].quality = value;
    return value;
}

unsigned int QScopeView::setIntensity(int panel, unsigned int value)
{
    if (validPanel(panel))
        m_records[panel].intensity = value;
    return value;
}

unsigned int QScopeView::setGratBrightness(int panel, unsigned int value)
{
    if (validPanel(panel))
        m_records[panel].gratBrightness = value;
    return value;
}

unsigned int QScopeView::setQuality(unsigned int value)
{
    return value;
}

unsigned int QScopeView::setIntensity(unsigned int value)
{
    return value;
}

unsigned int QScopeView::setGratBrightness(unsigned int value)
{
    return value;
}

QScopeView::DrawRecord QScopeView::drawRecord(int panel) const
{
    return validPanel(panel) ? m_records[panel] : DrawRecord();
}

void QScopeView::setAudioMon(int pair)
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = MCMD_VALID_VALUECMD;
    cmd.valueId = MCV_AUDIO_MONITOR_PAIR;
    cmd.value = pair;
    SetMode(&cmd);
}

void QScopeView::setChannel(void *channel)
{
    m_channel = channel;
}

void QScopeView::setGLVideo()
{
    setChannel(reinterpret_cast<void *>(g_dChanInt));
}

void QScopeView::reposition()
{
    m_menuButton->setGeometry(width() - kMenuButtonSize, height() - kMenuButtonSize,
                              kMenuButtonSize, kMenuButtonSize);
    m_menuButton->raise();
}

void QScopeView::popMenu()
{
    m_dataAction->setText(m_dataShown ? tr("Scope View") : tr("Data View"));
    m_menu->popup(m_menuButton->mapToGlobal(m_menuButton->rect().topRight()));
}

void QScopeView::toggleData()
{
    if (m_dataShown)
        emit showScope();
    else
        emit showData();
}

void QScopeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
}

void QScopeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    kvDrawDim(&painter, rect());
}

void QScopeView::resizeEvent(QResizeEvent *)
{
    reposition();
}
