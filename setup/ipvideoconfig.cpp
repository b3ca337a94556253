// The IP video dialog's frame: construction, controls, lists, the kind
// predicates, the control links, the closing operations and the layout.
#include "ipvideoconfig.h"

#include "appfont.h"

#include "ipflow.h"
#include "ipkeys.h"
#include "ipseams.h"

#include <kvptp.h>
#include <lineaddress.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// init() sets this before initCtrls() runs, because the configuration combo and the choice of
// buttons depend on it. ok(), cancel() and showurls() read it again later to choose between ending
// the program and closing with a result code.
bool g_standAlone = false;

// Both arguments are ignored and the result is 0 whatever the port.
int windowsSetUdpPortFilter(unsigned int, bool)
{
    return 0;
}

namespace {

// Width and height are the size at a font factor of 1.0; fixSize() scales them.
constexpr int kDialogWidth = 660;
constexpr int kDialogHeight = 640;
constexpr int kClockTimerMs = 10;
constexpr int kDefaultMaxIntChannels = 4;
// The lock table holds at most this many channels' interface entries.
constexpr uint32_t kMaxIntChannelsLimit = 64;
const char *const kCheckStyle = "QCheckBox{padding-top:10px;}";
const char *const kRadioStyle = ":disabled {color: rgb(75,75,75);}";
const char *const kGroupStyle = "QGroupBox{margin-top:0px}";
// Worn by the clock ID field while it is disabled, which is how initCtrls() leaves it.
const char *const kIdOffStyle = "background-color:#404040;";

// One entry of the video format list: the text the user sees and the code kept as the combo's item
// data.
struct FormatItem {
    const char *text;
    uint32_t code;
};

// popCombos() adds these in this order, so the order here is the order on screen. Each code fits
// in a signed 32-bit integer, which matters because selectFromData() reads item data back through
// toInt().
const FormatItem kFormats[] = {
    {"1080i 59.94fps (1920)", 0x1380B21D}, {"1080i 50fps (1920)", 0x1380B219},
    {"1080P 60fps (1920)", 0x2380B23C},    {"1080P 59.94fps (1920)", 0x2380B23B},
    {"1080P 50fps (1920)", 0x2380B232},    {"1080P 30fps (1920)", 0x2380B21E},
    {"1080P 29.97fps (1920)", 0x2380B21D}, {"1080P 25fps (1920)", 0x2380B219},
    {"1080P 24fps (1920)", 0x2380B218},    {"1080P 23.98fps (1920)", 0x2380B217},
    {"Quad HD 3840x2160 23.98fps", 0x2640F017}, {"Quad HD 3840x2160 24fps", 0x2640F018},
    {"Quad HD 3840x2160 25fps", 0x2640F019},    {"Quad HD 3840x2160 29.97fps", 0x2640F01D},
    {"Quad HD 3840x2160 30fps", 0x2640F01E},    {"Quad HD 3840x2160 50fps", 0x2640F032},
    {"Quad HD 3840x2160 59.94fps", 0x2640F03B}, {"Quad HD 3840x2160 60fps", 0x2640F03C},
    {"4K 4096x2160 23.98fps", 0x26410017}, {"4K 4096x2160 24fps", 0x26410018},
    {"4K 4096x2160 25fps", 0x26410019},    {"4K 4096x2160 29.97fps", 0x2641001D},
    {"4K 4096x2160 30fps", 0x2641001E},    {"4K 4096x2160 48fps", 0x26410030},
    {"4K 4096x2160 50fps", 0x26410032},    {"4K 4096x2160 59.94fps", 0x2641003B},
    {"4K 4096x2160 60fps", 0x2641003C},
};

// Without a focus policy the box can be clicked while a line edit keeps the focus, so the click by
// itself does not make that edit emit editingFinished.
QCheckBox *makeCheck(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The style changes the text colour of the disabled state alone, which the flow radios are in when
// they are built.
QRadioButton *makeRadio(const QString &text, QWidget *parent)
{
    auto *radio = new QRadioButton(text, parent);
    radio->setStyleSheet(kRadioStyle);
    return radio;
}

QGroupBox *makeGroup(QWidget *parent)
{
    auto *group = new QGroupBox(parent);
    group->setAlignment(Qt::AlignCenter);
    return group;
}

QLineEdit *makePort(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// Like the check boxes, these buttons take no focus, so a click on one leaves the focus in the
// field being edited.
QPushButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The factor is the vertical logical DPI over 96: 96 gives 1.0 and 120 gives 1.25. With no primary
// screen it falls back to 1.0, which leaves the sizes unscaled.
double desktopFactor()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

} // namespace

// The embedded form. The snapshot comes before init(), so nothing that building the dialog or
// loading its data does to the keys can get into what cancel() later restores.
QIPVideoConfig::QIPVideoConfig(QWidget *parent) : QDialog(parent)
{
    m_openedKeys = ipkeys::takeSnapshot(0);
    init(false);
    applyStyleSheet(":/theme/default.qss");
}

// In stand-alone mode no snapshot is needed: cancel() then re-reads the keys and quits instead of
// restoring them.
QIPVideoConfig::QIPVideoConfig(bool standAlone, QWidget *parent) : QDialog(parent)
{
    init(standAlone);
    if (standAlone)
        applyStyleSheet(":/resources/default.qss");
}

QIPVideoConfig::~QIPVideoConfig()
{
    // The children outlive this part of the dialog; a field losing the focus
    // while they go must not reach the handlers.
    disconnectSignals();
    // A zero id means no timer is running. shutdown() zeroes it, so a timer ended there is not
    // killed a second time here.
    if (timerId)
        killTimer(timerId);
    // After shutdown() the handle is already nullptr, so a client ended there is not ended twice.
    kvPTPEnd(ptpHandle);
    ptpHandle = nullptr;
}

// A resource that cannot be opened leaves the sheet empty, and setting an empty sheet removes
// whatever style sheet the dialog had of its own.
void QIPVideoConfig::applyStyleSheet(const char *resource)
{
    QFile file(resource);
    QByteArray sheet;
    if (file.open(QIODevice::ReadOnly))
        sheet = file.readAll();
    // The text ends at the first NUL byte, if there is one: the bytes "QLabel{}" followed by two
    // NULs are cut to the eight characters before them. indexOf() returns -1 when there is none,
    // and the sheet stays whole.
    const int nul = sheet.indexOf('\0');
    if (nul >= 0)
        sheet.truncate(nul);
    // Latin-1 turns each byte into one character, so a multi-byte UTF-8 character in the sheet
    // would arrive as several characters.
    setStyleSheet(QString::fromLatin1(sheet));
}

// Shared by both constructors, and the order matters. The mode must be known before the controls
// are built, the controls must exist before the lists are filled, and the lists must have entries
// before loadData() can select one of them.
void QIPVideoConfig::init(bool standAlone)
{
    acceptedFlag = false;
    liveUpdates = true;
    ptpDomain = -1;
    g_standAlone = standAlone;
    ptpClockId.clear();
    ptpHandle = nullptr;
    setWindowTitle(tr("IP Video Setup"));

    initCtrls();
    popCombos();
    loadData();

    // Disabled after loadData(), so whatever the load did to these two combos, the user cannot
    // switch the IP version at this point.
    receiveIpVersionCombo->setEnabled(false);
    transmitIpVersionCombo->setEnabled(false);
    // Only a factor above 1.0 is taken over. At 72 DPI the factor is 0.75 and g_fontFactor keeps
    // its value, so a low DPI does not shrink the dialog. This has to happen before fixSize(),
    // which multiplies by it.
    const double factor = desktopFactor();
    if (factor > 1.0)
        g_fontFactor = factor;
    // A type that is not multi has just video, so the audio and ancillary radios are hidden for
    // it.
    const bool multi = isMultiType();
    videoRadio->setVisible(true);
    audioRadio->setVisible(multi);
    ancRadio->setVisible(multi);
    // The size must be set before centring, because CenterOnScreen() works from width() and
    // height().
    fixSize(kDialogWidth, kDialogHeight);
    CenterOnScreen();
    checkPTP();
    // timerEvent() receives the ticks. The id is kept so that the destructor or shutdown() can
    // stop the timer.
    timerId = startTimer(kClockTimerMs, Qt::CoarseTimer);
    // Page 1 is the multicast page. With the override on, this line leaves the page as it is; a
    // new stack shows page 0, the settings page.
    if (!overrideNmosBox->isChecked())
        pageStack->setCurrentIndex(1);
}

// The products are truncated to whole pixels: 660 by 640 at a factor of 1.25 gives 825 by 800. A
// fixed size also stops the user from resizing the dialog.
void QIPVideoConfig::fixSize(int width, int height)
{
    setFixedSize(int(width * g_fontFactor), int(height * g_fontFactor));
}

// Builds the controls and sets their first states, and needs g_standAlone to be set already. The
// change handlers are not connected here but in connectSignals(); the push buttons and the
// configuration combo are the ones connected on the spot.
void QIPVideoConfig::initCtrls()
{
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(10, 2, 10, 2);
    box->setSpacing(2);

    // Options row: NMOS sub-dialog and switches.
    initNmosCfg();
    overrideNmosBox = makeCheck(tr("Override NMOS Settings"), this);
    overrideNmosBox->setStyleSheet(kCheckStyle);
    nmosLogBox = makeCheck(tr("NMOS Log to file"), this);
    nmosLogBox->setStyleSheet(kCheckStyle);
    // Any nonzero value counts as on. The value is used again further down, to decide whether Load
    // File starts enabled.
    const uint32_t overrideOn = ipkeys::storeDwordWithDefault("HKX\\Advanced\\AvHAL", "nmosoverride", 0);
    overrideNmosBox->setChecked(overrideOn != 0);
    const uint32_t logOn = ipkeys::storeDwordWithDefault("HKX\\Advanced\\Debug", "NMOSUseLog", 0);
    // The member is set by hand because the box is not yet linked to toggleNmosLog(), so checking
    // it below does not run that handler.
    nmosLogging = logOn != 0;
    nmosLogBox->setChecked(nmosLogging);
    nmosConfigButton = makeButton(tr("NMOS Config"), this);
    // Button clicks are connected directly and not recorded in m_links, so they keep working after
    // disconnectSignals().
    connect(nmosConfigButton, &QPushButton::clicked, this, &QIPVideoConfig::onShowNmosCfg);
    checkErrorsBox = makeCheck(tr("Check and display errors"), this);
    checkErrorsBox->setStyleSheet(kCheckStyle);
    checkErrorsBox->setChecked(true);
    auto *optionsRow = new QHBoxLayout;
    optionsRow->addWidget(checkErrorsBox);
    optionsRow->addWidget(overrideNmosBox);
    optionsRow->addWidget(nmosLogBox);
    optionsRow->addWidget(nmosConfigButton);

    // Channel row.
    channelLabel = makeLabel(g_standAlone ? tr("Channel/Instance") : tr("Channel"), this);
    channelCombo = new QComboBox(this);
    channelCombo->setEnabled(false);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(channelCombo, 1);
    // configCombo exists in stand-alone mode only and stays null when embedded, so code shared by
    // both modes must test it first.
    if (g_standAlone) {
        configCombo = new QComboBox(this);
        channelRow->addWidget(configCombo, 1);
        findConfigs();
        // Connected after findConfigs(), so index changes during that call do not start
        // onSetConfig().
        connect(configCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int) { onSetConfig(); });
    }

    // Settings page.
    settingsGroup = makeGroup(this);
    settingsGroup->setStyleSheet(kGroupStyle);
    auto *groupBox = new QVBoxLayout(settingsGroup);
    groupBox->setContentsMargins(4, 4, 4, 4);
    pageStack = new QStackedWidget(settingsGroup);
    groupBox->addWidget(pageStack);
    auto *settingsPage = new QWidget(pageStack);
    settingsGrid = new QGridLayout(settingsPage);
    auto *multicastPage = new QWidget(pageStack);
    multicastGrid = new QGridLayout(multicastPage);
    // The order of these two calls fixes the page numbers: 0 for the settings, 1 for the multicast
    // address. init() selects by that number, so swapping them would show the wrong page.
    pageStack->addWidget(settingsPage);
    pageStack->addWidget(multicastPage);
    QWidget *p = settingsPage;

    kindGroup = makeGroup(p);
    videoRadio = makeRadio(tr("Video"), kindGroup);
    audioRadio = makeRadio(tr("Audio"), kindGroup);
    ancRadio = makeRadio(tr("Anc"), kindGroup);
    videoRadio->setChecked(true);
    auto *kindBox = new QVBoxLayout(kindGroup);
    kindBox->addWidget(videoRadio);
    kindBox->addWidget(audioRadio);
    kindBox->addWidget(ancRadio);
    // The button group keeps one kind checked at a time. isVideo(), isAudio(), isAnc() and
    // getRecSndTypes() rely on that to give one clear answer.
    m_kindButtons = new QButtonGroup(this);
    m_kindButtons->addButton(videoRadio);
    m_kindButtons->addButton(audioRadio);
    m_kindButtons->addButton(ancRadio);

    flowLabel = makeLabel(tr("Audio Flows"), p);
    flowLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    flowLabel->hide();
    flowGroup = makeGroup(p);
    auto *flowGrid = new QGridLayout(flowGroup);
    flowGrid->setVerticalSpacing(12);
    m_flowButtons = new QButtonGroup(this);
    // Two flows to a row: index 5 is labelled 6 and lands in row 2, column 1. The flowRadio array
    // has eight slots, and connectSignals() and sendAllFlowKinds() walk through the whole array,
    // so kAudioFlows has to match its size: more would overrun it, fewer would leave null
    // pointers.
    for (int i = 0; i < ipflow::kAudioFlows; ++i) {
        flowRadio[i] = makeRadio(QString::number(i + 1), flowGroup);
        flowRadio[i]->setEnabled(false);
        flowGrid->addWidget(flowRadio[i], i / 2, i % 2);
        m_flowButtons->addButton(flowRadio[i]);
    }
    flowGroup->hide();

    typeCombo = new QComboBox(p);
    formatCombo = new QComboBox(p);
    audioChannelsCombo = new QComboBox(p);
    audioFlowsCombo = new QComboBox(p);
    receivePacketCombo = new QComboBox(p);
    transmitPacketCombo = new QComboBox(p);
    receiveIpVersionCombo = new QComboBox(p);
    transmitIpVersionCombo = new QComboBox(p);
    lockAllBox = makeCheck(tr("lock all"), p);

    // One row of a direction: use box, lock box, field.
    auto row = [p](QCheckBox *&use, const QString &text, QCheckBox *&lock) {
        // use and lock are references to the member pointers, so each call of this helper fills in
        // two members of the dialog.
        use = makeCheck(text, p);
        lock = makeCheck(tr("lock"), p);
    };
    row(receiveSourceAddressBox, tr("Source Address"), receiveSourceAddressLock);
    receiveSourceAddress = new QLineAddress(p);
    row(receiveSourcePortBox, tr("Source port"), receiveSourcePortLock);
    receiveSourcePort = makePort(p);
    row(receiveDestinationAddressBox, tr("Destination Address"), receiveDestinationAddressLock);
    receiveDestinationAddress = new QLineAddress(p);
    row(receiveDestinationPortBox, tr("Destination Port"), receiveDestinationPortLock);
    receiveDestinationPort = makePort(p);
    row(receiveInterfaceBox, tr("Interface"), receiveInterfaceLock);
    receiveInterface = new QLineAddress(p);
    row(transmitSourceAddressBox, tr("Source Address"), transmitSourceAddressLock);
    transmitSourceAddress = new QLineAddress(p);
    row(transmitSourcePortBox, tr("Source Port"), transmitSourcePortLock);
    transmitSourcePort = makePort(p);
    row(transmitDestinationAddressBox, tr("Destination Address"), transmitDestinationAddressLock);
    transmitDestinationAddress = new QLineAddress(p);
    row(transmitDestinationPortBox, tr("Destination Port"), transmitDestinationPortLock);
    transmitDestinationPort = makePort(p);
    row(transmitInterfaceBox, tr("Interface"), transmitInterfaceLock);
    transmitInterface = new QLineAddress(p);

    // The parent is the dialog and not the settings page, so the clock group stays visible
    // whichever page the stack shows.
    clockGroup = makeGroup(this);
    clockGroup->setStyleSheet(kGroupStyle);
    clockTimeEdit = new QLineEdit(clockGroup);
    clockTimeEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    clockTimeEdit->setText("0");
    clockSourceCombo = new QComboBox(clockGroup);
    clockInfoEdit = new QLineEdit(clockGroup);
    clockInfoEdit->setText(tr("No PTP Found"));
    clockIdBox = makeCheck(tr("Clock Mac Address / ID"), clockGroup);
    clockIdEdit = new QLineEdit(clockGroup);
    // Starts disabled to match the unchecked clockIdBox; toggling that box leads to onUseGmId().
    clockIdEdit->setEnabled(false);
    clockIdEdit->setStyleSheet(kIdOffStyle);
    domainEdit = new QLineEdit(clockGroup);

    QGridLayout *g = settingsGrid;
    g->setVerticalSpacing(4);
    g->addWidget(makeLabel(tr("Type"), p), 1, 0);
    g->addWidget(typeCombo, 1, 1);
    g->addWidget(kindGroup, 1, 3, 5, 1);
    g->addWidget(makeLabel(tr("Video Format"), p), 2, 0);
    g->addWidget(formatCombo, 2, 1);
    g->addWidget(makeLabel(tr("Audio Channels per Flow"), p), 3, 0);
    auto *audioRow = new QHBoxLayout;
    auto *flowsLabel = makeLabel(tr("Audio Flows"), p);
    flowsLabel->setAlignment(Qt::AlignCenter);
    audioRow->addWidget(audioChannelsCombo, 1);
    audioRow->addWidget(flowsLabel, 1);
    audioRow->addWidget(audioFlowsCombo, 1);
    g->addLayout(audioRow, 3, 1);
    g->addWidget(receivePacketCombo, 3, 2);
    g->addWidget(makeLabel(tr("Receive"), p), 4, 0);
    g->addWidget(receiveIpVersionCombo, 4, 1);
    g->addWidget(lockAllBox, 4, 2);
    // Five receive rows come first, then five transmit rows. The row arithmetic in the loop below
    // depends on this order and on there being ten entries.
    const struct {
        QCheckBox *use;
        QWidget *field;
        QCheckBox *lock;
    } rows[] = {
        {receiveSourceAddressBox, receiveSourceAddress, receiveSourceAddressLock},
        {receiveSourcePortBox, receiveSourcePort, receiveSourcePortLock},
        {receiveDestinationAddressBox, receiveDestinationAddress, receiveDestinationAddressLock},
        {receiveDestinationPortBox, receiveDestinationPort, receiveDestinationPortLock},
        {receiveInterfaceBox, receiveInterface, receiveInterfaceLock},
        {transmitSourceAddressBox, transmitSourceAddress, transmitSourceAddressLock},
        {transmitSourcePortBox, transmitSourcePort, transmitSourcePortLock},
        {transmitDestinationAddressBox, transmitDestinationAddress, transmitDestinationAddressLock},
        {transmitDestinationPortBox, transmitDestinationPort, transmitDestinationPortLock},
        {transmitInterfaceBox, transmitInterface, transmitInterfaceLock},
    };
    for (int i = 0; i < 10; ++i) {
        // Receive entries 0 to 4 go to grid rows 5 to 9 and transmit entries 5 to 9 to rows 11 to
        // 15. The jump leaves row 10 free for the send heading, its IP version and its packet
        // combo.
        const int r = i < 5 ? 5 + i : 6 + i;
        g->addWidget(rows[i].use, r, 0);
        g->addWidget(rows[i].field, r, 1);
        g->addWidget(rows[i].lock, r, 2);
    }
    g->addWidget(makeLabel(QString::fromUtf8("Send / \u03bcs"), p), 10, 0);
    g->addWidget(transmitIpVersionCombo, 10, 1);
    g->addWidget(transmitPacketCombo, 10, 2);
    g->addWidget(flowLabel, 10, 3);
    g->addWidget(flowGroup, 11, 3, 5, 1);
    g->setColumnStretch(0, 4);
    g->setColumnStretch(1, 7);
    g->setColumnStretch(2, 2);
    // The radio column takes no share of the spare width and is held at no less than 110 pixels,
    // so the other three divide the rest in the ratio 4 to 7 to 2.
    g->setColumnStretch(3, 0);
    g->setColumnMinimumWidth(3, 110);

    // Clock group and multicast page.
    auto *clockGrid = new QGridLayout(clockGroup);
    clockGrid->setVerticalSpacing(6);
    clockGrid->addWidget(makeLabel(tr("Clock Source"), clockGroup), 0, 0);
    clockGrid->addWidget(clockSourceCombo, 0, 1);
    clockGrid->addWidget(makeLabel(tr("Clock Info"), clockGroup), 1, 0);
    clockGrid->addWidget(clockInfoEdit, 1, 1);
    clockTimeLabel = makeLabel(tr("Clock Time"), clockGroup);
    clockGrid->addWidget(clockTimeLabel, 2, 0);
    clockGrid->addWidget(clockTimeEdit, 2, 1);
    clockGrid->addWidget(clockIdBox, 3, 0);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(clockIdEdit, 4);
    idRow->addWidget(domainEdit, 1);
    clockGrid->addLayout(idRow, 3, 1);
    clockGrid->addWidget(makeLabel(tr("Domain"), clockGroup), 3, 2);
    multicastLabel = makeLabel(tr("Multicast Address"), multicastPage);
    multicastAddress = new QLineAddress(multicastPage);
    // Flows are sent to multicast groups: an empty destination shows 239.0.0.0.
    multicastAddress->setIpRange(QLineAddress::Multicast);
    receiveDestinationAddress->setIpRange(QLineAddress::Multicast);
    transmitDestinationAddress->setIpRange(QLineAddress::Multicast);
    multicastGrid->setVerticalSpacing(6);
    multicastGrid->setAlignment(Qt::AlignTop);
    multicastGrid->addWidget(multicastLabel, 0, 0);
    multicastGrid->addWidget(multicastAddress, 0, 1);
    // The same 4, 7, 2 stretch as the first three columns of the settings page, so label and field
    // keep similar proportions when the page changes.
    multicastGrid->setColumnStretch(0, 4);
    multicastGrid->setColumnStretch(1, 7);
    multicastGrid->setColumnStretch(2, 2);

    // Buttons.
    saveSdpButton = makeButton(tr("Save Video SDP"), p);
    saveSdpButton->setStyleSheet("padding-top: 2px; padding-bottom: 2px;");
    connect(saveSdpButton, &QPushButton::clicked, this, &QIPVideoConfig::saveElement);
    g->addWidget(saveSdpButton, 19, 3);
    loadButton = makeButton(tr("Load File"), this);
    loadButton->setEnabled(overrideOn != 0);
    connect(loadButton, &QPushButton::clicked, this, &QIPVideoConfig::load);
    saveButton = makeButton(tr("Save File"), this);
    connect(saveButton, &QPushButton::clicked, this, &QIPVideoConfig::save);
    acceptButton = makeButton(tr("Accept"), this);
    connect(acceptButton, &QPushButton::clicked, this, &QIPVideoConfig::ok);
    cancelButton = makeButton(tr("Cancel"), this);
    connect(cancelButton, &QPushButton::clicked, this, &QIPVideoConfig::cancel);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(loadButton);
    buttonRow->addWidget(saveButton);
    buttonRow->addWidget(acceptButton);
    buttonRow->addWidget(cancelButton);
    // In stand-alone mode Cancel is hidden but still exists, while showUrlsButton is not created
    // and stays null.
    if (g_standAlone) {
        cancelButton->hide();
    } else {
        showUrlsButton = makeButton(tr("Show URLs"), this);
        connect(showUrlsButton, &QPushButton::clicked, this, &QIPVideoConfig::showurls);
        buttonRow->addWidget(showUrlsButton);
    }

    // The order of these calls is the order from top to bottom. The settings group alone has a
    // stretch, so it takes the height the other rows leave over.
    box->addLayout(channelRow);
    box->addLayout(optionsRow);
    box->addWidget(settingsGroup, 1);
    box->addWidget(clockGroup);
    box->addLayout(buttonRow);

    // Interfaces start out locked. onLockSettingFrom() is not linked yet, so checking the boxes
    // does not reach it, and the loop below enters the locks in the map itself.
    receiveInterfaceLock->setChecked(true);
    transmitInterfaceLock->setChecked(true);
    uint32_t maxChannels = ipkeys::storeDword("HKX\\Config", "MaxIntChannels", kDefaultMaxIntChannels);
    // Caps the stored number, so that a huge value cannot make the loop fill the map with entries:
    // 100 becomes 64, while 4 stays 4.
    maxChannels = std::min(maxChannels, kMaxIntChannelsLimit);
    for (uint32_t n = 0; n < maxChannels; ++n) {
        // The key is a base name followed by the channel number, counted from 0: four channels
        // give ReceiveInterface0 to ReceiveInterface3.
        lockMap[QString("ReceiveInterface%1").arg(n)] = true;
        lockMap[QString("TransmitInterface%1").arg(n)] = true;
    }

    // Error list.
    errorDialog = new QDialog(this);
    errorDialog->setFixedSize(450, 250);
    errorDialog->setWindowTitle(tr("Error List"));
    auto *errorGrid = new QGridLayout(errorDialog);
    errorGrid->setContentsMargins(10, 5, 10, 2);
    errorGrid->setVerticalSpacing(6);
    errorGrid->setAlignment(Qt::AlignBottom);
    errorText = new QTextEdit(errorDialog);
    errorText->setReadOnly(true);
    errorText->setStyleSheet("QTextEdit{color: black; background-color: white;"
                             " alternate-background-color: rgb(100,100,100);"
                             " selection-color: rgb(200,200,200); selection-background-color: rgb(55,55,55);"
                             " border: 1px solid rgb(10,10,10);}");
    errorGrid->addWidget(errorText, 0, 0, 3, 4, Qt::AlignTop);
    errorOkButton = new QPushButton(tr("Ok"), errorDialog);
    // Accepts the error list alone; the setup dialog behind it stays as it is.
    connect(errorOkButton, &QPushButton::clicked, errorDialog, &QDialog::accept);
    errorGrid->addWidget(errorOkButton, 4, 2, 2, 1, Qt::AlignHCenter);
}

// Meant to run once for each dialog. The format, audio and packet lists are not cleared first, so
// a second call would add their entries again.
void QIPVideoConfig::popCombos()
{
    channelCombo->clear();
    typeCombo->clear();
    clockSourceCombo->clear();
    clockInfoEdit->clear();
    receiveIpVersionCombo->clear();
    transmitIpVersionCombo->clear();

    // Until the first read-out tick the clock shows that nothing was found.
    clockInfoEdit->setText(tr("No PTP Found"));
    channelCombo->addItem("channel-0", 0);
    channelCombo->setEnabled(false);
    // The item data 1 is one of the two codes isMultiType() accepts, so this entry offers the
    // audio and ancillary kinds as well as video.
    typeCombo->addItem("SMPTE-2110", 1);
    // Code should find a clock source by its item data and not by its position, since the data
    // values do not follow the order of the list.
    clockSourceCombo->addItem(tr("Internal"), 0);
    clockSourceCombo->addItem(tr("H/W SMPTE 2059/PTP"), 0x20000);
    clockSourceCombo->addItem(tr("S/W SMPTE 2059/PTP"), 0x10000);
    clockSourceCombo->addItem(tr("Free Run"), 0x800000);
    // These entries carry no item data; they are told apart by index, with IPv4 at 0.
    for (QComboBox *combo : {receiveIpVersionCombo, transmitIpVersionCombo}) {
        combo->addItem("IPv4");
        combo->addItem("IPv6");
        combo->setCurrentIndex(0);
    }
    for (const FormatItem &f : kFormats)
        formatCombo->addItem(f.text, f.code);
    // Even counts from 0 to 16 make nine entries, so the index is half the count: index 4 stands
    // for 8 channels.
    for (int n = 0; n <= 16; n += 2)
        audioChannelsCombo->addItem(QString::number(n), n);
    audioChannelsCombo->setEnabled(false);
    // Counting starts at 1 here, so the index is one less than the number of flows.
    for (int n = 1; n <= ipflow::kAudioFlows; ++n)
        audioFlowsCombo->addItem(QString::number(n), n);
    audioFlowsCombo->setEnabled(false);
    for (QComboBox *combo : {receivePacketCombo, transmitPacketCombo}) {
        combo->addItem("125", 125);
        combo->addItem("1000", 1000);
        combo->setEnabled(false);
    }
}

// The type codes for which the kind radios matter. For other codes the dialog counts as video.
bool QIPVideoConfig::isMultiType(unsigned type)
{
    return type == 1 || type == 8;
}

// An empty combo reports index -1, which gives false without looking at the item data.
bool QIPVideoConfig::isMultiType(int index) const
{
    return index >= 0 && isMultiType(unsigned(typeCombo->itemData(index).toInt()));
}

bool QIPVideoConfig::isMultiType() const
{
    return isMultiType(typeCombo->currentIndex());
}

// For a type that is not multi this is true whichever radio is checked, so an audio radio left
// checked while hidden has no effect.
bool QIPVideoConfig::isVideo() const
{
    return isMultiType() ? videoRadio->isChecked() : true;
}

bool QIPVideoConfig::isAudio() const
{
    return isMultiType() && audioRadio->isChecked();
}

bool QIPVideoConfig::isAnc() const
{
    return isMultiType() && ancRadio->isChecked();
}

// With nothing selected the item data is invalid and converts to 0, so only a question about type
// 0 would then get true.
bool QIPVideoConfig::isType(unsigned type) const
{
    return uint32_t(typeCombo->currentData().toInt()) == type;
}

// Gives the receive and send codes for the checked kind, with video as the answer for types that
// are not multi. Ancillary is the fallback branch, taken when neither video nor audio is checked.
// Both pointers are written without a test and must not be null.
void QIPVideoConfig::getRecSndTypes(unsigned int *receive, unsigned int *send) const
{
    if (!isMultiType() || videoRadio->isChecked()) {
        *receive = ipflow::kReceiveVideo;
        *send = ipflow::kSendVideo;
    } else if (audioRadio->isChecked()) {
        *receive = ipflow::kReceiveAudio;
        *send = ipflow::kSendAudio;
    } else {
        *receive = ipflow::kReceiveAnc;
        *send = ipflow::kSendAnc;
    }
}

// Selects the first entry whose data equals value; in the clock source list 0x10000 selects index
// 2. If no entry matches, the selection stays as it was and the caller is not told. Entries
// without data count as 0, so this does not suit the IP version combos. A changed index emits
// currentIndexChanged, which runs the handler if the links are in place.
void QIPVideoConfig::selectFromData(QComboBox *combo, unsigned value)
{
    for (int i = 0; i < combo->count(); ++i)
        if (uint32_t(combo->itemData(i).toInt()) == value) {
            combo->setCurrentIndex(i);
            return;
        }
}

void QIPVideoConfig::connectSignals()
{
    // Dropping the old links first makes repeated calls harmless; otherwise each handler would run
    // once more per change after every call.
    disconnectSignals();
    // Each connection goes into m_links, which is how disconnectSignals() finds it. A link made
    // without this helper would survive the disconnect.
    auto link = [this](QMetaObject::Connection c) { m_links.append(c); };
    using Combo = QComboBox;
    const auto comboIndex = QOverload<int>::of(&Combo::currentIndexChanged);
    // activated is emitted when the user picks an entry, while currentIndexChanged also follows
    // changes made by code. The packet combos use activated, so setting them from code does not
    // trigger onSettingChanged().
    const auto comboActivated = QOverload<int>::of(&Combo::activated);

    link(connect(overrideNmosBox, &QCheckBox::toggled, this, &QIPVideoConfig::onBoardSettingChanged));
    link(connect(nmosLogBox, &QCheckBox::toggled, this, &QIPVideoConfig::toggleNmosLog));
    for (QCheckBox *use : {receiveSourceAddressBox, receiveSourcePortBox, receiveDestinationAddressBox,
                           receiveDestinationPortBox, receiveInterfaceBox, transmitSourceAddressBox,
                           transmitSourcePortBox, transmitDestinationAddressBox, transmitDestinationPortBox,
                           transmitInterfaceBox})
        link(connect(use, &QCheckBox::toggled, this, QOverload<bool>::of(&QIPVideoConfig::onSettingChanged)));
    link(connect(channelCombo, comboIndex, this, &QIPVideoConfig::onChannelSettingChanged));
    link(connect(typeCombo, comboIndex, this, &QIPVideoConfig::onTypeSettingChanged));
    for (Combo *combo : {receiveIpVersionCombo, transmitIpVersionCombo, clockSourceCombo})
        link(connect(combo, comboIndex, this, QOverload<int>::of(&QIPVideoConfig::onSettingChanged)));
    for (QLineEdit *edit : {receiveSourcePort, receiveDestinationPort, transmitSourcePort, transmitDestinationPort,
                            clockTimeEdit, domainEdit, clockIdEdit})
        link(connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // The field is captured and passed on, so the lock handling knows where the edit came
            // from without sender(). The locked items are handled before the settings go out, and
            // false marks this as an update that is not the final one.
            checkPTP();
            updateLockedItemsFrom(edit);
            updateSettings(false);
        }));
    for (QLineAddress *address : {receiveDestinationAddress, receiveSourceAddress, multicastAddress,
                                  transmitDestinationAddress, transmitSourceAddress})
        link(connect(address, &QLineAddress::processReturn, this, [this, address] {
            checkPTP();
            updateLockedItemsFrom(address);
            updateSettings(false);
        }));
    // The interface fields have handlers of their own: one runs on each address change, the other
    // when the entry is finished.
    for (QLineAddress *address : {receiveInterface, transmitInterface}) {
        link(connect(address, &QLineAddress::addressChanged, this, [this, address] { onInterfaceEditFrom(address); }));
        link(connect(address, &QLineAddress::processReturn, this, [this, address] { onInterfaceAlertFrom(address); }));
    }
    for (QRadioButton *radio : {videoRadio, audioRadio, ancRadio})
        link(connect(radio, &QRadioButton::toggled, this, &QIPVideoConfig::onSelectionChanged));
    for (QRadioButton *radio : flowRadio)
        link(connect(radio, &QRadioButton::toggled, this, &QIPVideoConfig::onSelectionChanged));
    for (QCheckBox *lock : {receiveSourceAddressLock, receiveSourcePortLock, receiveDestinationAddressLock,
                            receiveDestinationPortLock, receiveInterfaceLock, transmitSourceAddressLock,
                            transmitSourcePortLock, transmitDestinationAddressLock, transmitDestinationPortLock,
                            transmitInterfaceLock})
        link(connect(lock, &QCheckBox::toggled, this, [this, lock](bool) { onLockSettingFrom(lock); }));
    link(connect(lockAllBox, &QCheckBox::toggled, this, &QIPVideoConfig::onLockGroup));
    link(connect(formatCombo, comboIndex, this, &QIPVideoConfig::onFormatChanged));
    link(connect(audioChannelsCombo, comboIndex, this, &QIPVideoConfig::enableAudChannel));
    link(connect(audioFlowsCombo, comboIndex, this, &QIPVideoConfig::enableAudFlow));
    for (Combo *combo : {transmitPacketCombo, receivePacketCombo})
        link(connect(combo, comboActivated, this, QOverload<int>::of(&QIPVideoConfig::onSettingChanged)));
    link(connect(clockIdBox, &QCheckBox::toggled, this, &QIPVideoConfig::onUseGmId));
}

// Breaks the recorded links and nothing else. Call it before changing controls from code when the
// handlers must stay quiet, and connectSignals() afterwards to restore them. With no links it does
// nothing.
void QIPVideoConfig::disconnectSignals()
{
    for (const QMetaObject::Connection &c : qAsConst(m_links))
        disconnect(c);
    m_links.clear();
}

// Stand-alone, the values are written to the keys and the program ends. Embedded, they go out as
// the final update and the dialog closes with result 1. The result of checkErrors() is not used,
// so the count or code it returns does not keep the dialog open.
void QIPVideoConfig::ok()
{
    acceptedFlag = true;
    if (g_standAlone) {
        saveDataStandAlone();
        checkErrors();
        shutdown();
        return;
    }
    updateSettings(true);
    checkErrors();
    done(1);
}

void QIPVideoConfig::cancel()
{
    if (g_standAlone) {
        // The keys are read back into the controls and nothing is saved on this path, so edits not
        // yet stored are dropped.
        loadDataStandAlone();
        shutdown();
        return;
    }
    // The replay below switches the kind and flow radios. With the links still in place, each
    // switch would also run onSelectionChanged() in the middle of it.
    disconnectSignals();
    // The board layer keeps its flows in the channel's keys, which the
    // dialog's live sends have changed: the keys as they were when the
    // dialog opened go back first, the usual replay sends them to the
    // board, and they are put back once more, as the replay stores the
    // flags of audio flow 0 for every flow.
    ipkeys::restoreSnapshot(m_openedKeys);
    sendAllFlowKinds();
    ipkeys::restoreSnapshot(m_openedKeys);
    done(0);
}

// Goes through video, ancillary and then each of the eight audio flows, ten rounds in all. The
// checked radio tells both the load and the update which flow is meant, so it must be set first in
// each round. The links should be cut beforehand. The last audio flow stays checked at the end,
// which does not matter to cancel(), as it closes the dialog next.
void QIPVideoConfig::sendAllFlowKinds()
{
    videoRadio->setChecked(true);
    loadDataStandAlone();
    updateSettings(false);
    ancRadio->setChecked(true);
    loadDataStandAlone();
    updateSettings(false);
    audioRadio->setChecked(true);
    for (QRadioButton *radio : flowRadio) {
        // Works even while the radio is disabled or hidden, since those states block the user and
        // not calls from code.
        radio->setChecked(true);
        loadDataStandAlone();
        updateSettings(false);
    }
}

// Embedded, the dialog closes with result 3, which the caller can tell from 1 for accept and 0 for
// cancel. No final update is sent and acceptedFlag is not set.
void QIPVideoConfig::showurls()
{
    if (g_standAlone) {
        loadDataStandAlone();
        return;
    }
    done(3);
}

// Ends the timer and the PTP client now and resets both members, so the destructor does not end
// them again. QCoreApplication::exit() returns to its caller and the event loop stops afterwards,
// which is why ok() and cancel() return straight after this call.
void QIPVideoConfig::shutdown()
{
    if (timerId)
        killTimer(timerId);
    timerId = 0;
    kvPTPEnd(ptpHandle);
    ptpHandle = nullptr;
    // The stand-alone dialog is the whole program: ending the event loop
    // lets the process save and exit as a normal run does.
    QCoreApplication::exit(0);
}

// Prefers the screen the parent is on, then the primary one; with neither, the dialog stays where
// it is.
void QIPVideoConfig::CenterOnScreen()
{
    const QWidget *owner = parentWidget();
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = screen->geometry();
    // QRect's right and bottom are the last pixel inside, so a 1920 by 1080 screen at the origin
    // has 1919 and 1079. For a dialog of 660 by 640 that gives x = 959 - 330 = 629 and y = 539 -
    // 320 = 219. Adding left and top keeps this right for a screen that does not start at the
    // origin.
    move((r.left() + r.right()) / 2 - width() / 2, (r.top() + r.bottom()) / 2 - height() / 2);
}

// Also copes with a resize that arrives before initCtrls() has created the group, when
// settingsGroup is still null.
void QIPVideoConfig::reposition()
{
    // The dialog's box layout places the group between the channel rows and
    // the clock group; covering the whole dialog would hide both, so the
    // inset rectangle applies only to a group outside that layout.
    if (settingsGroup && !layout())
        settingsGroup->setGeometry(6, 6, width() - 12, height() - 12);
}

void QIPVideoConfig::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first, so reposition() works after it with the new size.
    QDialog::resizeEvent(event);
    reposition();
}

// Replaces the inherited painting with nothing; the child controls draw themselves in their own
// paint events.
void QIPVideoConfig::paintEvent(QPaintEvent *)
{
}
