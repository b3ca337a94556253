// QScopeView: construction, the channel it opens when none is open, the
// start-up values, shutdown and the operations that pass a request on.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "appfont.h"
#include "appglobals.h"
#include "boardgateway.h"
#include "boardopen.h"
#include "channelrecords.h"
#include "framedataview.h"
#include "imagebutton.h"
#include "kvColor.h"
#include "mediacmdblock.h"
#include "renderthread.h"
#include "scopeshots.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <felmar.h>
#include <zivereraz.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTimer>

#include <cstring>

// Globals in spite of the prefix: RenderThread::reattachDraw() fills them as well after a reset,
// and both classes read the current format here.
HKXVIDEO m_channelVid;
HKXAUDIO m_channelAud;

namespace {

constexpr int kFrameTimerMs = 10;
constexpr int kStateTimerMs = 1000;
// The canvas when no channel is open or its numbers cannot be read.
constexpr QSize kDefaultCanvas(1280, 720);
constexpr uint32_t kRenderEnableMask = MCMD_MASK_VALUE | MCMD_VALID_EXTRA1;
constexpr uint32_t kValueMask = MCMD_MASK_VALUE;
const char kAvHalKey[] = "HKX\\Advanced\\AvHAL";
const char kUncKey[] = "HKX\\Advanced\\HKXUNC";

// The picture size with the height's sign taken off: 1920 by -1080 gives 1920 x 1080. Before a
// channel's format is read it is 0 x 0.
QSize videoSize()
{
    return QSize(m_channelVid.width, m_channelVid.height < 0 ? -m_channelVid.height : m_channelVid.height);
}

} // namespace

// Asks the board at each call; nothing is cached, so a changed depth shows in the next record
// RenderThread sends.
int getBitCount()
{
    MEDIACMD cmd = mediaCmdGet(MCV_BIT_DEPTH, 0);
    SetMode(&cmd);
    return cmd.value;
}

// The order of the steps counts: the container exists before readChannelFormats() hands it the
// video size, the channel's size is known before the render state makes its canvas, and the timers
// start last, when the objects made here are in place.
QScopeView::QScopeView(QWidget *parent)
    : QWidget(parent)
{
    // The view filters its own events, so eventFilter() sees them before the view's handlers do.
    installEventFilter(this);
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(14));
    setFont(font);

    m_menuButton = new QImageButton(":/image/config.png", this);
    m_menuButton->hide();
    connect(m_menuButton, &QPushButton::clicked, this, &QScopeView::popMenu);
    buildMenu();

    std::memset(&m_frameInfo, 0, sizeof m_frameInfo);
    // Both formats start at zero, so an already open channel is read afresh below and a missing
    // one leaves the size at 0 x 0.
    std::memset(&m_channelVid, 0, sizeof m_channelVid);
    std::memset(&m_channelAud, 0, sizeof m_channelAud);
    std::memset(&m_valueCmd, 0, sizeof m_valueCmd);

    m_container = new GLVideoContainer(this);
    m_container->initSurface();
    m_shots = std::make_unique<ScopeShots>(*m_container);
    for (int i = 0; i < 6; ++i) {
        auto *p = new GLVideo(i, m_container);
        m_container->setPanel(i, p);
        // Panel signals climb in two steps, from panel to container here and from container to
        // view below, so the view needs one connection per signal and not one per panel.
        connect(p, &GLVideo::doubleClick, m_container, &GLVideoContainer::doubleClick);
        connect(p, &GLVideo::clicked, m_container, &GLVideoContainer::clicked);
        connect(p, &GLVideo::lineChange, m_container, &GLVideoContainer::lineChange);
        connect(p, &GLVideo::pixelChange, m_container, &GLVideoContainer::pixelChange);
        connect(p, &GLVideo::innerZoomOff, m_container, &GLVideoContainer::innerZoomOff);
    }
    QSettingsVmo settings;
    settings.beginGroup("quadrants");
    // One panel when the setting has not been stored yet.
    m_container->setVisibleQuads(settings.contains("count_quad") ? settings.value("count_quad").toInt() : 1);
    settings.endGroup();
    connect(m_container, &GLVideoContainer::doubleClick, this, &QScopeView::doubleClick);
    connect(m_container, &GLVideoContainer::clicked, this, &QScopeView::clicked);
    connect(m_container, &GLVideoContainer::lineChange, this, &QScopeView::lineChange);
    connect(m_container, &GLVideoContainer::pixelChange, this, &QScopeView::pixelChange);
    connect(m_container, &GLVideoContainer::innerZoomOff, this, &QScopeView::innerZoomOff);

    QSize canvas = kDefaultCanvas;
    // A channel that is already open is kept. The handle is tested again below because the open
    // can fail and leave it 0.
    if (g_dChanInt == 0)
        openChannel();
    if (g_dChanInt != 0 && avChannels(&g_dChanInt, &g_dwVidChan, &g_dwAudChan, &g_dwInfChan) == 0) {
        readChannelFormats();
        canvas = videoSize();
    }
    // Sent whether or not a channel is open.
    sigInit();

    m_render = new RenderThread(this);
    m_render->startKVDraw(canvas);
    // Queued because sizeKVDraw() emits this while it holds its mutex; the slot runs later from
    // the event loop.
    connect(m_render, &RenderThread::clearBuffer, this, &QScopeView::clearBuffer, Qt::QueuedConnection);
    connect(m_render, &RenderThread::ensureVideo, this, &QScopeView::ensureVideo);
    connect(m_render, &RenderThread::noSignal, this, &QScopeView::noSignal);
    connect(m_render, &RenderThread::refreshVideo, this, &QScopeView::refreshVideo, Qt::QueuedConnection);

    m_frameData = new QFrameDataWidget(this);
    connect(this, &QScopeView::returnPressed, m_frameData, &QFrameDataWidget::validateInput);
    // The panels draw into native windows of their own, which cover any
    // widget drawn over them: the widgets shown over the panels (the
    // full-screen menu button, the data view with its packet list) are
    // native windows too, stacked above them.
    m_menuButton->setAttribute(Qt::WA_NativeWindow);
    m_frameData->setAttribute(Qt::WA_NativeWindow);
    m_frameData->setIsInputValid(false);
    // Uses the channel's size and not the canvas: without a channel the range is 0 by 0, although
    // the canvas is 1280 x 720.
    m_frameData->setRange(videoSize().width(), videoSize().height());
    m_frameData->hide();
    // Connected by name because the parent is known here just as a QWidget.
    connectParent(SIGNAL(frameSize(long, long)), parent, SLOT(onFrameSize(long, long)));
    if (parent)
        connect(m_frameData, SIGNAL(dataLineChanged(int)), parent, SIGNAL(dataLineChanged(int)));
    connect(this, &QScopeView::audioLineChanged, m_frameData, &QFrameDataWidget::onAudioLineChanged);
    connect(this, &QScopeView::audioPixelChanged, m_frameData, &QFrameDataWidget::onAudioPixelChanged);

    m_frameTimer = new QTimer(this);
    m_frameTimer->setInterval(kFrameTimerMs);
    connect(m_frameTimer, &QTimer::timeout, this, &QScopeView::onFrameTimeout);
    m_stateTimer = new QTimer(this);
    m_stateTimer->setInterval(kStateTimerMs);
    connect(m_stateTimer, &QTimer::timeout, this, &QScopeView::onStateTimeout);
    connect(this, &QScopeView::callUpdate, this, &QScopeView::onUpdate);
    StartTimers();
}

// The menu has no parent and must be deleted here. The frame data and the state timer are
// children, and deleting a child early also takes it off its parent's list, so it is not deleted
// twice. After close() the pictures and the copy buffer are null. A render state that close() has
// not deleted goes with the other children.
QScopeView::~QScopeView()
{
    StopTimers();
    delete m_frameData;
    delete m_stateTimer;
    delete m_menu;
    delete m_lastPicture;
    delete m_frozenPicture;
    delete[] m_copyBuffer;
}

// Connects the hex data view's signal to the parent; a parent without the
// slot is logged, never silent.
void QScopeView::connectParent(const char *signal, QObject *receiver, const char *slot)
{
    if (!receiver)
        return;
    if (!connect(m_frameData, signal, receiver, slot))
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", "scope view: a main-window slot is missing");
}

void QScopeView::buildMenu()
{
    QString style;
    AppendStyle(style, "color", Qt::white);
    AppendStyle(style, "background-color", QColor(20, 20, 20));
    AppendStyle(style, "border-color", QColor(100, 160, 245));
    AppendStyle(style, "selection-color", Qt::white);
    AppendStyle(style, "selection-background-color", QColor(35, 225, 215));
    // Takes the family from the view's own font, so the constructor must set that before it builds
    // the menu.
    style += QString("font: %1pt \"%2\";").arg(validateFontSize(20)).arg(font().family());

    // Layout, settings and quit act solely through slots of the parent widget; without a parent
    // the entries are shown but do nothing.
    QWidget *owner = parentWidget();
    m_menu = new QMenu;
    m_menu->setStyleSheet(style);
    QMenu *view = m_menu->addMenu(tr("View"));
    m_dataAction = view->addAction(tr("Data View"), this, &QScopeView::toggleData);
    m_freezeAction = view->addAction(tr("Freeze"), this, &QScopeView::toggleFreeze);
    // Qt flips the mark of a checkable entry on each click; toggleFreeze() then puts it back to
    // the real state.
    m_freezeAction->setCheckable(true);
    m_freezeAction->setChecked(false);
    m_menu->addSeparator();
    QMenu *capture = m_menu->addMenu(tr("Capture"));
    capture->addAction(tr("Display"), this, &QScopeView::onScreenShot);
    capture->addAction(tr("Save Frame (JPG)"), this, &QScopeView::onFrameJpg);
    capture->addSeparator();
    capture->addAction(tr("Save Frame"), this, &QScopeView::onFrameShot);
    capture->addAction(tr("Load Frame"), this, &QScopeView::onLoadFrame);
    capture->addSeparator();
    QAction *layout = m_menu->addAction(tr("Scope Layout"));
    QAction *settings = m_menu->addAction(tr("Settings"));
    QAction *quit = m_menu->addAction(tr("Quit"));
    if (!owner)
        return;
    // The main window's slots are reached by name; each failure is logged.
    const struct { QObject *sender; const char *signal; const char *slot; } links[] = {
        {layout, SIGNAL(triggered()), SLOT(onConfig())},
        {settings, SIGNAL(triggered()), SLOT(onSetup())},
        {quit, SIGNAL(triggered()), SLOT(onClose())},
        {this, SIGNAL(showData()), SLOT(onData())},
        {this, SIGNAL(showScope()), SLOT(onScope())},
        {this, SIGNAL(snapShot(int)), SLOT(snapShot(int))},
        {this, SIGNAL(LoadFrame()), SLOT(onLoadFrame())},
        {this, SIGNAL(LoadFrameJpg()), SLOT(onLoadFrameJpg())},
    };
    // SLOT() puts a code digit before the name, so "1onConfig()" is logged from its second
    // character on, as onConfig(). A failed link does not stop the others.
    for (const auto &l : links)
        if (!connect(l.sender, l.signal, owner, l.slot))
            ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r",
                      QString("scope view: no main-window slot %1").arg(l.slot + 1).toLatin1().constData());
}

// Writes two configuration values before the open, then opens the channel the settings name. A
// failure is not reported here: g_dChanInt is 0 and the constructor tests it. The name's bytes
// belong to the local open arguments, which outlive the call.
void QScopeView::openChannel()
{
    uint32_t one = 1, zero = 0;
    kvCFGValueDword(KVCFG_SHARED, kAvHalKey, "ShowVITCLines", &one, 1);
    kvCFGValueDword(KVCFG_SHARED, kUncKey, "LimitSDI", &zero, 1);
    const BoardOpenArgs open = boardOpenArgs(BoardOpenCaller::ScopeView, gdwBoard, gqstrNetworkAddress.toUtf8());
    g_dChanInt = avOpen(g_dwVidChan, g_dwAudChan, open.flags, open.nullName ? nullptr : open.name.constData(), 0, 0, 0);

    sendChannelStartValues(gdwFramesToDelayVideo, kStartModeWord | kStartVBlank);
}

// Needs an open channel and the container. The container gets the height without its sign, and the
// frame rate as the pair of rate and scale.
void QScopeView::readChannelFormats()
{
    avGetInfo(&g_dChanInt, g_dwVidChan, AV_INFO_VIDEO, &m_channelVid);
    avGetInfo(&g_dChanInt, g_dwAudChan, AV_INFO_AUDIO, &m_channelAud);
    m_container->SetVideoSize(uint32_t(videoSize().width()), uint32_t(videoSize().height()));
    m_container->SetVideoRateScale(m_channelVid.rate, m_channelVid.scale);
}

void QScopeView::sigInit()
{
    // One block for all three values: later sends keep the words of the
    // earlier ones they do not set.
    MEDIACMD cmd = mediaCmdSet(MCV_RENDER_ENABLE, 1, kRenderEnableMask);
    // A name longer than the field is cut so that the field's last byte is not overwritten.
    std::strncpy(cmd.text, g_szApplicationName, sizeof cmd.text - 1);
    SetMode(&cmd);

    const int ccType = intViremo("ccType", 0);
    cmd.valueId = MCV_CAPTION_DECODE;
    // value3 tells a chosen type from the default: setting 0 sends value 1 with value3 0, setting
    // 1 sends value 1 with value3 1, and setting 3 sends 3 with 1.
    cmd.value = ccType == 0 ? 1 : ccType;
    cmd.value3 = ccType != 0 ? 1 : 0;
    // Added to the mask of the first send, so the words that one marked stay marked; the audio
    // scale below starts a new mask.
    cmd.validMask |= MCMD_VALID_VALUE | MCMD_VALID_VALUE3;
    SetMode(&cmd);

    const int scale = intViremo("audioScaleType", 0);
    cmd.valueId = MCV_AUDIO_SCALE;
    cmd.validMask = kValueMask;
    cmd.extra1 = 0;
    cmd.value2 = 3;
    // Four scale types take the loudness way: 256 and 512 send value3 0, while 257 and 513 send 1.
    // So 513 goes out as value 1, value2 3, value3 1 and extra2 513, with the wider mask. A
    // setting of 5 sends value 0 under the plain value mask.
    if (scale == 256 || scale == 512 || scale == 257 || scale == 513) {
        cmd.value = 1;
        cmd.value3 = (scale == 257 || scale == 513) ? 1 : 0;
        // The scale type itself, so that the board's loudness display can
        // tell LUFS from LKFS (the axis words cannot).
        cmd.extra2 = scale;
        cmd.validMask = MCMD_MASK_VALUES;
    } else {
        // Every other scale, known or not, is a plain meter scale.
        cmd.value = 0;
    }
    SetMode(&cmd);
    initVidSignalLineOffset();
}

// Shuts down in steps: the render state is cut off from this view and gives up its draw object,
// then the panels and the data view close, the timers stop, and the buffers and the render state
// are freed. The widgets themselves stay until the destructor.
void QScopeView::close()
{
    m_closing = true;
    if (m_render) {
        m_render->setConnected(false);
        // Cut before closing(), so that signals emitted from then on do not reach a view that is
        // being taken down.
        disconnect(m_render, nullptr, this, nullptr);
        m_render->closing();
    }
    for (int i = 0; i < 6; ++i)
        if (GLVideo *p = panel(i))
            p->closing();
    m_frameData->closing();
    StopTimers();
    delete[] m_copyBuffer;
    // Nulled, like the pictures below, because the destructor deletes the same pointers again.
    m_copyBuffer = nullptr;
    m_copyBufferSize = 0;
    delete m_render;
    m_render = nullptr;
    // Held to the end of the method, so whoever takes this mutex finds both pictures whole or both
    // gone.
    QMutexLocker lock(&m_pictureMutex);
    delete m_lastPicture;
    m_lastPicture = nullptr;
    delete m_frozenPicture;
    m_frozenPicture = nullptr;
}

void QScopeView::StartTimers()
{
    m_frameTimer->start();
    m_stateTimer->start();
}

void QScopeView::StopTimers()
{
    if (m_frameTimer)
        m_frameTimer->stop();
    if (m_stateTimer)
        m_stateTimer->stop();
}

// Brings panels and container up to date with the global channel: the handle goes to the panels as
// a pointer-sized value, and the video format is read again. The audio format is left as it was.
// It relies on the six panels the constructor made.
void QScopeView::setGLVideo()
{
    if (!m_container)
        return;
    for (int i = 0; i < 6; ++i)
        panel(i)->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    avGetInfo(&g_dChanInt, g_dwVidChan, AV_INFO_VIDEO, &m_channelVid);
    m_container->SetVideoSize(uint32_t(videoSize().width()), uint32_t(videoSize().height()));
    m_container->SetVideoRateScale(m_channelVid.rate, m_channelVid.scale);
}

// Passes on just the handle and, unlike setGLVideo(), leaves the formats alone. A missing panel is
// skipped.
void QScopeView::setChannel(void *channel)
{
    for (int i = 0; i < RenderThread::kPanels; ++i)
        if (GLVideo *p = panel(i))
            p->setChannel(channel);
}

// Needs the render state, so it must not be called after close(); p is 0 to 5.
QScopeView::DrawRecord QScopeView::drawRecord(int p) const
{
    return m_render->record(p);
}

GLVideo *QScopeView::panel(int i) const
{
    return m_container ? m_container->panel(i) : nullptr;
}

void QScopeView::setFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    m_menuButton->setVisible(fullScreen);
    // The panels' container is created after the button and would cover it.
    if (fullScreen)
        m_menuButton->raise();
}

void QScopeView::popMenu()
{
    // Set at each opening, since the entry names the view it leads to: with the data view showing
    // it reads "Scope View".
    m_dataAction->setText(!m_frameData->isHidden() ? tr("Scope View") : tr("Data View"));
    m_menu->popup(m_menuButton->mapToGlobal(m_menuButton->rect().topRight()));
}

// Just asks for the change; the parent's onScope() or onData() slot answers. Without a parent
// nothing is connected to it here.
void QScopeView::toggleData()
{
    if (!m_frameData->isHidden())
        emit showScope();
    else
        emit showData();
}

void QScopeView::toggleFreeze()
{
    // The entry only carries the check mark that freeze() and thaw() set.
    m_freezeAction->setChecked(m_frozen);
}

// The number goes to the parent's snapShot(int) slot and is all that tells the two save entries
// apart.
void QScopeView::onFrameJpg() { emit snapShot(80); }
void QScopeView::onFrameShot() { emit snapShot(101); }
void QScopeView::onLoadFrame() { emit LoadFrame(); }
void QScopeView::onLoadFrameJpg() { emit LoadFrameJpg(); }
void QScopeView::refreshVideo() {}

bool QScopeView::frameDataHasFocus() const
{
    // A hidden data view counts as having no focus, whatever it reports itself.
    return !m_frameData->isHidden() && m_frameData->haveInputFocus();
}

void QScopeView::updateDimness() { m_frameData->updateDimness(); }
void QScopeView::updateVidSignalLineStart() { m_frameData->updateVidSignalLineStart(); }

void QScopeView::processPixelChange(bool down, Qt::KeyboardModifiers modifiers)
{
    m_frameData->processPixelChange(down, modifiers);
}

void QScopeView::processLineChange(bool down, Qt::KeyboardModifiers modifiers)
{
    m_frameData->processLineChange(down, modifiers);
}

long QScopeView::currentWidth() const
{
    return m_channelVid.width;
}

// Keeps the sign of the format, so it can be -1080 where videoSize() gives 1080; a caller that
// needs a size must take the sign off.
long QScopeView::currentHeight() const
{
    return m_channelVid.height;
}

// The connected state follows the view's visibility: set here before the base class handles the
// event, and cleared in hideEvent().
void QScopeView::showEvent(QShowEvent *event)
{
    setConnected(true);
    QWidget::showEvent(event);
}

void QScopeView::hideEvent(QHideEvent *event)
{
    setConnected(false);
    QWidget::hideEvent(event);
}
