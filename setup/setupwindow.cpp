// The set-up window's construction: controls, styles, the hand-made layout,
// painting and closing, and its two doors to the board layer.
#include "setupwindow.h"

#include "audiochannelcount.h"
#include "ipseams.h"

#include <VmoStyle.h>
#include <appfont.h>
#include <boardgateway.h>
#include <dim.h>
#include <fontbutton.h>
#include <kvqlineedit.h>
#include <mediacmdblock.h>
#include <paintlabel.h>
#include <settingsvmo.h>
#include <vidsignal.h>
#include <zivereraz.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopWidget>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>

namespace {

// Vertical step from one row to the next. Labels and combo boxes are placed in two separate loops
// that both move by this amount, which is what keeps a label level with its control. Rows are 24
// high, so 12 pixels stay free between them.
constexpr int kRowPitch = 36;
constexpr uint32_t kSetMask = MCMD_MASK_VALUE;
const QColor kButtonAlt(35, 225, 215);

// Key in the shared store that ctrlInit reads the computer speaker flag from and onTrainingMode
// writes its switches to.
const char kAvHal[] = "HKX\\Advanced\\AvHAL";

// The back-end switches a restart takes from the store.
const char *const kTrainingSwitches[] = {
    "DisableAjaKona",     "DisableAjaNtv4",   "DisableAVDirectShow", "DisableBlueFish444",
    "DisableDecklink",    "DisableUltrascope", "DisableMatrox",      "DisableMtxUnc",
    "DisableIPVideo",     "DisableAVNDI",     "DisableScreenCap",    "DisableAVShMem",
    "DisableAVMediafile", "ForceAjaKonaSlave", "DisableStreamClass", "DisableDekTec",
    "DisableMatroxFabric", "DisableMagewell", "DisableAVMXL",        "DisableDeltaCast",
};

QFontButton *makeButton(QWidget *parent, const QString &text)
{
    auto *button = new QFontButton(parent);
    button->setString(text);
    button->setStylePush(true);
    button->setAltColor(kButtonAlt);
    return button;
}

} // namespace

// The font family and size must be set before ctrlInit, because the check boxes, radio buttons and
// combo styles built there read them. With buildAll false only the IP button step runs, and
// resizeEvent then returns early because m_done is not set.
QSetupWindow::QSetupWindow(bool buildAll, QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    const QFont font = appFont(this);
    m_fontFamily = font.family();
    m_pointSize = validateFontSize(font.pointSize() + 1);
    if (buildAll)
        ctrlInit(parent);
    makeIpButton();
}

QSetupWindow::~QSetupWindow() = default;

bool QSetupWindow::isTrainingMode()
{
    return false;
}

QString QSetupWindow::appname()
{
    return tr("Viremo");
}

void QSetupWindow::ok()
{
    done(1);
}

// Ends the dialog with 0, the value of QDialog::Rejected. The Done button is connected here and
// not to ok(), so pressing it gives the same result as rejecting the dialog.
void QSetupWindow::cancel()
{
    done(0);
}

// Asks the board for one value by sending a get command through SetMode, which leaves the answer
// in the same structure. value2 and value3 are optional, and null means the caller does not want
// them.
uint32_t QSetupWindow::value(uint32_t valueId, uint32_t *value2, uint32_t *value3)
{
    if (value2)
        *value2 = 0;
    if (value3)
        *value3 = 0;
    MEDIACMD cmd = mediaCmdOf(MCMD_GET_VALUE);
    uint32_t alpha = 0;
    // The video input is answered as a packed code, so the alpha source is asked first and moved
    // up to bit 28. Alpha source 2 with input 5 gives 0x20000005. An alpha source of 0 to 7 fits
    // in bits 28 to 30, and the 12G bit is not added here.
    if (valueId == MCV_VIDEO_INPUT) {
        cmd.valueId = MCV_ALPHA_CHROMA_SOURCE;
        SetMode(&cmd);
        alpha = uint32_t(cmd.value) << 28;
    }
    // Set after the branch above, which may have left the alpha source's identifier in the
    // command.
    cmd.valueId = valueId;
    SetMode(&cmd);
    if (value2)
        *value2 = uint32_t(cmd.value2);
    if (value3)
        *value3 = uint32_t(cmd.value3);
    return alpha | uint32_t(cmd.value);
}

// Sends one value to the board. The signal goes out after SetMode, so a directly connected
// listener that reopens the channel does so with the new value already sent.
void QSetupWindow::setValue(uint32_t valueId, uint32_t value, bool reopen)
{
    MEDIACMD cmd = mediaCmdSet(valueId, int32_t(value), kSetMask);
    SetMode(&cmd);
    if (reopen)
        emit resetChannel();
}

void QSetupWindow::ctrlInit(QWidget *)
{
    setWindowTitle(tr("%1 Settings").arg(appname()));
    // Tall enough for the update switch below the audio pairs.
    setFixedSize(480 + g_cxWindow, 814);
    CenterOnScreen();
    m_channelBusy = false;
    m_pairBusy = false;

    m_checkForUpdates = makeButton(this, tr("Check For Updates"));
    connect(m_checkForUpdates, SIGNAL(clicked()), this, SLOT(on_pushButtonCheckForUpdates_clicked()));
    initCheckBox(&m_updateAuto, tr("Check for new versions on startup"),
                 SLOT(on_checkBoxUpdateAuto_toggled(bool)), this);
    // The slot is already connected at this point, so toggled reaches it if the stored setting
    // differs from the state initCheckBox gave the box. A missing setting counts as on.
    m_updateAuto->setChecked(QSettingsVmo().value("CheckForUpdates", true).toBool());
    m_done = makeButton(this, tr("Done"));
    connect(m_done, SIGNAL(clicked()), this, SLOT(cancel()));

    // The order here is the order of the rows on screen, since initCombo appends to m_combos and
    // resizeEvent walks that list. The last entry also anchors the region row, see rcRegion.
    for (QComboBox **combo : {&m_videoInput, &m_12GType, &m_videoFormat, &m_colorFormat, &m_primaries,
                              &m_transfer, &m_pictureMode, &m_downConvert, &m_output, &m_closedCaption,
                              &m_audioInput, &m_audioScale, &m_boardType, &m_boardSelect, &m_preferredScan})
        initCombo(combo, true);
    for (KVQLineEdit *&edit : m_region)
        initRegion(&edit);

    // Must stay in the same order as the combo boxes above, because label and control are matched
    // only by position. The sixteenth text has no combo box and stands beside the region edits.
    const char *const rowLabels[] = {
        QT_TR_NOOP("Video Input"),   QT_TR_NOOP("12G Type"),     QT_TR_NOOP("Video Format"),
        QT_TR_NOOP("Color Format"),  QT_TR_NOOP("Primaries"),    QT_TR_NOOP("Transfer"),
        QT_TR_NOOP("Picture Mode"),  QT_TR_NOOP("Down Convert"), QT_TR_NOOP("Output"),
        QT_TR_NOOP("Closed Caption"), QT_TR_NOOP("Audio Input"), QT_TR_NOOP("Audio Scale"),
        QT_TR_NOOP("Board Type"),    QT_TR_NOOP("Board Select"), QT_TR_NOOP("Preferred Scan"),
        QT_TR_NOOP("Active Region")};
    for (const char *text : rowLabels) {
        QPaintLabel *label = nullptr;
        initLabel(&label, tr(text), true);
    }
    const char *const regionLabels[] = {QT_TR_NOOP(" X1 "), QT_TR_NOOP(" Y1 "), QT_TR_NOOP(" X2 "),
                                        QT_TR_NOOP(" Y2 ")};
    // Kept out of m_labels, so the column loop in resizeEvent passes them by and rcRegion places
    // them between the edits.
    for (int i = 0; i < 4; ++i)
        initLabel(&m_regionLabel[i], tr(regionLabels[i]), false);
    // The pointers can be local: the window owns the labels as their parent, and resizeEvent finds
    // these two again in m_labels by their text.
    QPaintLabel *channelsLabel = nullptr;
    QPaintLabel *pairsLabel = nullptr;
    initLabel(&channelsLabel, tr("Audio Channels"), true);
    initLabel(&pairsLabel, tr("Audio Pairs"), true);

    // The switches take their real state quietly: building the window sends
    // nothing to the board and reopens nothing.
    initCheckBox(&m_autoFollow, tr("Auto Follow Input"), SLOT(onAutoFollow(bool)), this);
    initCheckBox(&m_scopeVBlank, tr("Scope VBlank"), SLOT(onScopeVBlank(bool)), this);
    initCheckBox(&m_computerSpeakers, tr("Play Audio Computer Speakers"),
                 SLOT(onPlayAudioComputerSpeakers(bool)), this);
    uint32_t speakers = 0;
    // A return of 0 means the flag was read. On any other result the speaker switch is shown as
    // off.
    const bool present =
        kvCFGValueDword(KVCFG_SHARED, kAvHal, "PlayAudioComputerSpeakers", &speakers, KVCFG_READ) == 0;
    {
        // initCheckBox has already connected the slots, so a setChecked that changes the state
        // would run them. The blockers last until the closing brace, after which user clicks get
        // through again.
        const QSignalBlocker follow(m_autoFollow);
        const QSignalBlocker vblank(m_scopeVBlank);
        const QSignalBlocker speaker(m_computerSpeakers);
        m_autoFollow->setChecked(intViremo("AutoFollowInput", 1) != 0);
        m_scopeVBlank->setChecked(intViremo("ScopeVBlank", 1) != 0);
        m_computerSpeakers->setChecked(present && speakers != 0);
    }

    // All the radio buttons share the window as parent, and Qt would treat them as one exclusive
    // set. Two groups let a channel count and a pair be checked at the same time.
    m_channelGroup = new QButtonGroup(this);
    m_pairGroup = new QButtonGroup(this);
    initRadio1(&m_audio8, "8", tr("Audio Channels"), SLOT(onAudio8()), this);
    initRadio1(&m_audio16, "16", tr("Audio Channels"), SLOT(onAudio16()), this);
    m_channelGroup->addButton(m_audio8);
    m_channelGroup->addButton(m_audio16);
    // Entry i of the texts, of the slots and of m_pair belong together, and loadAudioPairs ties
    // the same i to bits 2i and 2i+1 of the board's answer.
    const char *const pairTexts[8] = {QT_TR_NOOP("1/2"),   QT_TR_NOOP("3/4"),   QT_TR_NOOP("5/6"),
                                      QT_TR_NOOP("7/8"),   QT_TR_NOOP("9/10"),  QT_TR_NOOP("11/12"),
                                      QT_TR_NOOP("13/14"), QT_TR_NOOP("15/16")};
    const char *const pairSlots[8] = {SLOT(onAudio12()), SLOT(onAudio34()), SLOT(onAudio56()),
                                      SLOT(onAudio78()), SLOT(onAudio9A()), SLOT(onAudioBC()),
                                      SLOT(onAudioDE()), SLOT(onAudioFG())};
    for (int i = 0; i < 8; ++i) {
        initRadio2(&m_pair[i], tr(pairTexts[i]), pairSlots[i], this);
        m_pairGroup->addButton(m_pair[i]);
    }
    // Both loads come last, as loadAudioPairs uses the radio buttons without checking that they
    // exist.
    loadAudioPairs();
    loadSettings();
}

// Shows only the pairs and channel counts the board offers. What is not offered is both disabled
// and hidden.
void QSetupWindow::loadAudioPairs()
{
    MEDIACMD cmd = mediaCmdGet(MCV_AUDIO_PAIRS_AVAILABLE, MCMD_VALID_VALUECMD);
    SetMode(&cmd);
    const uint32_t pairs = uint32_t(cmd.value2);
    for (int i = 0; i < 8; ++i) {
        // Each pair owns two neighbouring bits and is offered only when both are set. An answer of
        // 0x0F offers 1/2 and 3/4, while 0x07 offers only 1/2.
        const uint32_t bits = 0x3u << (2 * i);
        const bool offered = (pairs & bits) == bits;
        m_pair[i]->setEnabled(offered);
        m_pair[i]->setVisible(offered);
    }
    // Here one bit of the two is enough, unlike for the pairs: 0x40 alone already offers the 8
    // channel button, and 0x4000 the 16 channel one.
    const uint32_t counts = uint32_t(cmd.extra3);
    m_audio8->setEnabled(counts & 0xC0);
    m_audio8->setVisible(counts & 0xC0);
    m_audio16->setEnabled(counts & 0xC000);
    m_audio16->setVisible(counts & 0xC000);
}

void QSetupWindow::initCombo(QComboBox **combo, bool addToList)
{
    *combo = new QComboBox(this);
    (*combo)->setEditable(false);
    (*combo)->setStyleSheet(comboStyle());
    // The place in this list decides the row, so the order of the initCombo calls matters.
    if (addToList)
        m_combos.append(*combo);
}

void QSetupWindow::initLabel(QPaintLabel **label, const QString &text, bool addToList)
{
    *label = new QPaintLabel(text, this);
    (*label)->m_alignment = Qt::AlignRight;
    // Only listed labels are placed by the column loop in resizeEvent. A label left out needs its
    // geometry set elsewhere.
    if (addToList)
        m_labels.append(*label);
}

// The input mask admits up to four digits and no sign, so an edit holds 0 to 9999 or is left
// blank.
void QSetupWindow::initRegion(KVQLineEdit **edit)
{
    *edit = new KVQLineEdit(this);
    (*edit)->setInputMask("0000");
    (*edit)->setMaxLength(4);
    (*edit)->setAlignment(Qt::AlignRight);
    (*edit)->setStyleSheet(editStyle());
}

namespace {

// Without g_pVmoStyle the button keeps the application's style. QWidget::setStyle does not take
// ownership, so one style object can serve every button.
void styleButton(QAbstractButton *button, const QString &family, int pointSize)
{
    if (g_pVmoStyle)
        button->setStyle(g_pVmoStyle);
    QFont font(family);
    font.setPointSize(validateFontSize(pointSize));
    button->setFont(font);
}

} // namespace

// The label serves both as the visible text and as the name looked up for the initial state, so
// changing the text also changes which setting is read.
void QSetupWindow::initCheckBox(QCheckBox **box, const QString &label, const char *slot, QObject *target)
{
    *box = new QCheckBox(label, this);
    styleButton(*box, m_fontFamily, m_pointSize);
    (*box)->setChecked(intViremo(label, 1) != 0);
    // Connected after the initial setChecked, so that setting the first state does not run the
    // slot.
    if (slot && target)
        connect(*box, SIGNAL(toggled(bool)), target, slot);
}

// Only a key label that contains "AudioChannels" once its spaces are removed takes its state from
// the store. A stored count of 16 checks the button whose text contains "16", and a count other
// than 8 or 16 checks neither.
void QSetupWindow::initRadio1(QRadioButton **radio, const QString &text, const QString &keyLabel,
                              const char *slot, QObject *target)
{
    *radio = new QRadioButton(text, this);
    styleButton(*radio, m_fontFamily, m_pointSize);
    QString key = keyLabel;
    key.remove(' ');
    if (key.contains("AudioChannels")) {
        const int channels = audiochannels::stored();
        (*radio)->setChecked((channels == 8 && text.contains("8")) || (channels == 16 && text.contains("16")));
    }
    // clicked, unlike toggled, is not emitted by setChecked, so code can change the selection
    // without running the slot.
    if (slot && target)
        connect(*radio, SIGNAL(clicked()), target, slot);
}

// Sets no initial state, unlike initRadio1, so a new pair button starts unchecked.
void QSetupWindow::initRadio2(QRadioButton **radio, const QString &text, const char *slot, QObject *target)
{
    *radio = new QRadioButton(text, this);
    styleButton(*radio, m_fontFamily, m_pointSize);
    if (slot && target)
        connect(*radio, SIGNAL(clicked()), target, slot);
}

// The value travels as the entry's user data and is read back by itemValue. Selection looks the
// value up and takes the first match, so with duplicate values the earlier entry becomes current.
// Qt also makes the first entry added to an empty combo box current, even when select is false.
void QSetupWindow::AddItemData(QComboBox *combo, const QString &text, uint32_t itemValue, bool select)
{
    combo->addItem(QIcon(), text, QVariant(itemValue));
    if (select)
        combo->setCurrentIndex(combo->findData(QVariant(itemValue), Qt::UserRole, Qt::MatchExactly));
}

// An index of -1 or one out of range yields 0, which cannot be told apart from an entry that
// carries 0.
uint32_t QSetupWindow::itemValue(QComboBox *combo, int index) const
{
    return combo->itemData(index).toUInt();
}

// The single argument replaces every %1, giving one grey level for text and border. A dim value of
// 55 gives rgb(200, 200, 200).
QString QSetupWindow::editStyle() const
{
    return QString("QLineEdit { border:2px inset; border-color: rgb(%1, %1, %1); color:rgb(%1, %1, %1); "
                   "background-color: rgb(0, 0, 0); } QLineEdit:focus { border:2px inset; border-color: "
                   "rgb(%1, %1, %1); color:rgb(%1, %1, %1); background-color: rgb(0, 0, 0); } ")
        .arg(255 - getDim());
}

// Each arg call fills the lowest placeholder still open, so the calls must follow the numbers and
// not the order in the text. The greys shrink with f and are cut to whole numbers: a dim value of
// 51 gives f = 0.8, so 84 becomes 67 and 171 becomes 136.
QString QSetupWindow::comboStyle() const
{
    const float f = 1.0f - float(getDim()) / 255.0f;
    return QString("color: rgb(%3, %3, %3);\n"
                   "background-color: rgb(%4, %4, %4);\n"
                   "alternate-background-color: rgb(%5, %5, %5);\n"
                   "selection-color: rgb(%6, %6, %6);\n"
                   "selection-background-color: rgb(%7, %7, %7);\n"
                   "border: 1px solid rgb(%8, %8, %8);\n"
                   "font: %1pt \"%2\";")
        .arg(validateFontSize(m_pointSize))
        .arg(m_fontFamily)
        .arg(255 - getDim())
        .arg(int(84 * f))
        .arg(int(59 * f))
        .arg(0)
        .arg(int(171 * f))
        .arg(int(119 * f));
}

// The first row, from which resizeEvent steps downwards: labels in a fixed 130 wide column,
// controls from 146 to 8 pixels short of the right edge.
QRect QSetupWindow::rcVidIn(bool control) const
{
    return control ? QRect(146, 8, width() - 154, 24) : QRect(8, 8, 130, 24);
}

QRect QSetupWindow::rcCancel() const
{
    return QRect(width() - 80, height() - 38, 72, 30);
}

QRect QSetupWindow::rcCheckForUpdates() const
{
    return QRect(8, height() - 38, 144, 30);
}

QRect QSetupWindow::rcCheckForUpdatesAutoToggle() const
{
    // The whole width: the switch's text is longer than the button above.
    return QRect(8, height() - 68, width() - 16, 30);
}

// Works from the last combo box's current geometry, so the combo boxes must be placed first. The
// row below it is cut into eight cells, label and edit in turn: with cells 40 wide, label 1 starts
// 80 from the left and edit 1 at 120. An edit request with a negative cell returns the whole row,
// and without combo boxes the result is a null rectangle.
QRect QSetupWindow::rcRegion(bool edit, int cell) const
{
    QComboBox *last = m_combos.isEmpty() ? nullptr : m_combos.last();
    if (!last)
        return QRect();
    const QRect row = last->geometry().translated(0, kRowPitch);
    if (edit && cell < 0)
        return row;
    const int f = row.width() / 8;
    const int left = edit ? row.left() + f * (2 * cell + 1) : row.left() + 2 * f * cell;
    return QRect(left, row.top(), f, row.height());
}

void QSetupWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_done)
        return;
    m_done->setGeometry(rcCancel());
    m_checkForUpdates->setGeometry(rcCheckForUpdates());
    m_updateAuto->setGeometry(rcCheckForUpdatesAutoToggle());

    QRect cell = rcVidIn(false);
    // The label column skips the space of the switches below the region row. Active Region sits at
    // y 548, so the next cell is 584, and the shift of 72 puts Audio Channels at 656, level with
    // its radio buttons at 548 + 108. The shift of -6 then brings Audio Pairs to 686, beside the
    // first line of pairs at 684.
    for (QPaintLabel *label : m_labels) {
        if (label->paintedText() == tr("Audio Channels"))
            cell.translate(0, 72);
        else if (label->paintedText() == tr("Audio Pairs"))
            cell.translate(0, -6);
        label->setGeometry(cell);
        cell.translate(0, kRowPitch);
    }

    cell = rcVidIn(true);
    // The IP button takes the first row. The video input then gets the second row without
    // advancing the cell, so the 12G type shares that place and the later combo boxes stay level
    // with their labels.
    if (m_ipSetup) {
        m_ipSetup->setGeometry(cell);
        cell.translate(0, kRowPitch);
    }
    for (QComboBox *combo : m_combos) {
        combo->setGeometry(cell);
        if (!(m_ipSetup && combo == m_videoInput))
            cell.translate(0, kRowPitch);
    }

    // The edits are refilled as well as placed, so each resize replaces their text with the
    // current region.
    const QRect activeRegion = getActiveRegion();
    const int shown[4] = {activeRegion.left(), activeRegion.top(), activeRegion.right(), activeRegion.bottom()};
    for (int i = 0; i < 4; ++i) {
        m_regionLabel[i]->setGeometry(rcRegion(false, i));
        m_region[i]->setGeometry(rcRegion(true, i));
        m_region[i]->setText(QString::number(shown[i]));
    }

    // The switches and radio buttons hang at fixed offsets below this row, so they move with the
    // last combo box.
    const QRect row = rcRegion(true, -1);
    // Two switches side by side, each in its half of the row.
    const int half = row.width() / 2;
    m_autoFollow->setGeometry(row.left(), row.top() + 48, half - 4, row.height());
    m_scopeVBlank->setGeometry(row.left() + half, row.top() + 48, row.width() - half, row.height());
    m_computerSpeakers->setGeometry(row.translated(0, 72));

    m_audio8->setGeometry(row.left(), row.top() + 108, 72, 24);
    m_audio16->setGeometry(row.left() + 72, row.top() + 108, 72, 24);
    const int h = m_audio8->height();
    // Two lines of four. Pair 5 falls in the second line and second column, 70 from the left and
    // 108 + 2 * 28 = 164 below the region row.
    for (int i = 0; i < 8; ++i) {
        const int line = i / 4 + 1;
        m_pair[i]->setGeometry(row.left() + 70 * (i % 4), row.top() + 108 + line * (h + 4), 70, 24);
    }
}

void QSetupWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill comes first, since it would cover whatever kvDrawDim paints.
    painter.fillRect(rect(), Qt::black);
    kvDrawDim(&painter, rect());
}

void QSetupWindow::showEvent(QShowEvent *)
{
}

// Needs the final size, so ctrlInit calls it after setFixedSize. Using the screen's edges and not
// just its size keeps the window on a second screen: edges 1920 and 3839 give a centre of 2879.
void QSetupWindow::CenterOnScreen()
{
    // A window without a parent centres on its own screen.
    QWidget *anchor = parentWidget() ? parentWidget() : this;
    const QRect screen = QApplication::desktop()->screenGeometry(anchor);
    move((screen.left() + screen.right()) / 2 - width() / 2, (screen.top() + screen.bottom()) / 2 - height() / 2);
}

// Writes the same state to every listed switch, so turning the mode off also clears switches that
// were set one by one before. The store is saved once, after the last write.
void QSetupWindow::onTrainingMode(bool on)
{
    for (const char *name : kTrainingSwitches) {
        uint32_t flag = on ? 1 : 0;
        kvCFGValueDword(KVCFG_SHARED, kAvHal, name, &flag, KVCFG_WRITE);
    }
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    QMessageBox box;
    box.setText(tr("Please close and restart the application for the changes to take effect."));
    ipSeams().runModal(&box);
}
