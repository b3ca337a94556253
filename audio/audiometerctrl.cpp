/*
 * Polls the board from a repeating timer, keeps each pair's levels and the loudness readings in
 * members, feeds the bars from them and asks for a repaint. The paint pass then folds the kept
 * loudness readings into a running maximum and average and draws them as text. Bars and controls
 * have to be built before the timer starts, because its slot uses them without null checks.
 * Buttons and lists send single commands to the board; a reset or an accepted configuration clears
 * the accumulated figures.
 */
#include "audiometerctrl.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "boardgateway.h"
#include "dim.h"
#include "fontbutton.h"
#include "loudnessmeterconfig.h"
#include "meterctrl.h"
#include "settingsvmo.h"

#include <QComboBox>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

const QColor kButtonAltColour(35, 225, 215);
constexpr int kPairButtonFontSize = 12;
constexpr int kReadoutFontSize = 8;
constexpr int kLightFontSize = 12;
constexpr int kReadoutCentred = Qt::AlignHCenter | Qt::AlignVCenter;
const char *const kPaintFamily = "San Serif";
// Max and Avg share one line centred where their two centred figures
// stood: each is then whole however wide the other is (an Avg that holds
// an over is a character wider), never drawn into the other.
const QRect kMaxAvgRect(QPoint(20, 290), QPoint(219, 339));
// A QRect made from two points includes both corners, so this is 174 - 35 + 1 = 140 pixels wide.
// It overlaps kContentRect, which works because each holds only a short centred label.
const QRect kFallRect(QPoint(35, 361), QPoint(174, 410));
const QRect kContentRect(QPoint(87, 361), QPoint(226, 410));

// What the loudness display asks for while no meter has a format: one line
// between the Max/Avg read-out and the buttons, clear of the bars.
const QString kSetUpNotice = QStringLiteral("No meter set up: use Config");
const QRect kSetUpRect(QPoint(0, 321), QPoint(191, 335));

constexpr int kReadoutDecimals = 1;

int storedScaleType()
{
    return intViremo(QStringLiteral("audioScaleType"), 0);
}


} // namespace

QChannelSelect::QChannelSelect(const QString &text, int index, QWidget *parent)
    : QRadioButton(text, parent), m_index(index)
{
    // Naming QRadioButton picks the inherited clicked(bool). The clicked(int) of this class hides
    // that name, and connecting to it here would make onClicked trigger itself.
    connect(this, &QRadioButton::clicked, this, &QChannelSelect::onClicked);
}

void QChannelSelect::onClicked()
{
    emit clicked(m_index);
}

QFontButton *QAudioMeterCtrl::newPushButton(const QString &text)
{
    auto *button = new QFontButton(this);
    button->setString(text);
    button->setStylePush(true);
    button->setAltColor(kButtonAltColour);
    button->setSelected(false);
    return button;
}

QAudioMeterCtrl::QAudioMeterCtrl(QWidget *parent) : QWidget(parent)
{
    buildMeters();
    buildLoudnessControls();
    buildFreezeControls();
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &QAudioMeterCtrl::audioTimeoutEvent);
    m_poll->start();
}

// The timer is cut off before it is stopped, so no tick can reach audioTimeoutEvent during
// destruction. The base class deletes the timer with the other children.
QAudioMeterCtrl::~QAudioMeterCtrl()
{
    disconnect(m_poll, nullptr, this, nullptr);
    m_poll->stop();
}

void QAudioMeterCtrl::buildMeters()
{
    // Nothing read yet is no reading (0 would be a full-scale 0 LU).
    m_loudness.fill(meters::kNoLoudness);
    m_scaleA = new QMarkerCtrl(this);
    m_scaleB = new QMarkerCtrl(this);
    for (int i = 0; i < kBuiltBars; ++i)
        m_bars[size_t(i)] = new QMeterCtrl(this);
    for (int j = 0; j < kBuiltPairButtons; ++j) {
        auto *button = new QChannelSelect(QString(), j, this);
        QFont font = button->font();
        font.setPointSize(validateFontSize(kPairButtonFontSize));
        button->setFont(font);
        if (g_pVmoStyle)
            button->setStyle(g_pVmoStyle);
        button->setObjectName(QStringLiteral("radio_button_Vmo"));
        connect(button, qOverload<int>(&QChannelSelect::clicked), this, &QAudioMeterCtrl::onChannelSelect);
        m_pairButtons[size_t(j)] = button;
    }
    m_pairButtons[0]->setChecked(true);
    // The parent's type is not known here, hence the connect by name. Looking the slot up first
    // avoids Qt's runtime warning for a parent that lacks it.
    if (parent() && parent()->metaObject()->indexOfSlot("onAudioPairSelected(int)") >= 0)
        connect(this, SIGNAL(audioPairSelected(int)), parent(), SLOT(onAudioPairSelected(int)));
}

void QAudioMeterCtrl::buildLoudnessControls()
{
    m_config = newPushButton(QStringLiteral("Config"));
    m_holdButton = newPushButton(QStringLiteral("Hold"));
    m_holdButton->setCheckable(true);
    m_resetLoudness = newPushButton(QStringLiteral("Reset"));
    const bool loudness = meters::isKnownLoudnessScale(storedScaleType());
    m_config->setVisible(loudness);
    m_holdButton->setVisible(loudness);
    m_configDialog = new QLoudnessMeterConfig(this);
    m_configDialog->hide();
    connect(m_config, &QFontButton::clicked, this, &QAudioMeterCtrl::onLoudnessCfg);
    // toggled also fires when code changes the check state, so the setChecked(false) in
    // cmdResetLoudness releases the hold on the board through this path.
    connect(m_holdButton, &QFontButton::toggled, this, &QAudioMeterCtrl::onLoudnessHold);
    connect(m_configDialog, &QDialog::accepted, this, &QAudioMeterCtrl::onLoudnessCfgAcpt);
    initCombo(&m_loudnessMode, 13, false);
    initCombo(&m_surround, 13, false);
    initCombo(&m_peakMode, 10, false);
    connect(m_loudnessMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QAudioMeterCtrl::setLoudnessMode);
    connect(m_surround, qOverload<int>(&QComboBox::currentIndexChanged), this, &QAudioMeterCtrl::setAudSurround);
    connect(m_peakMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QAudioMeterCtrl::setAudMeterPeakMode);
    connect(m_resetLoudness, &QFontButton::clicked, this, &QAudioMeterCtrl::cmdResetLoudness);
}

// A refused count leaves the previous one in force: 6 gives three pairs, while 0, 7 or 18 change
// nothing.
void QAudioMeterCtrl::setAudioChannels(int channels)
{
    // Only the bars and pair buttons built exist; odd counts have no pairs.
    if (channels < 2 || channels > kBuiltBars || channels % 2 != 0)
        return;
    m_channels = unsigned(channels);
    reposition();
}

uint32_t QAudioMeterCtrl::audioPeakRMS(int channelMask, uint32_t &peak, bool *answered)
{
    // The lowest set bit names the pair: mask 0x0C has its first bit at 2, and 2 / 2 is pair 1. A
    // zero mask means pair 0, because __builtin_ctz is undefined for zero.
    const int pair = channelMask ? __builtin_ctz(unsigned(channelMask)) / 2 : 0;
    MEDIACMD cmd = meters::levelQuery(pair);
    // A positive result is not enough; the block must also mark value2 as filled. The words are
    // returned either way, so the caller has to look at *answered.
    const bool filled = SetMode(&cmd) > 0 && (cmd.validMask & MCMD_VALID_VALUE2);
    if (answered)
        *answered = filled;
    peak = uint32_t(cmd.value3);
    return uint32_t(cmd.value2);
}

uint32_t QAudioMeterCtrl::loudnessReading(int meter) const
{
    // updateBars asks with channel numbers up to 15, so this check keeps the bars past the eighth
    // from reading beyond the array.
    if (meter < 0 || meter >= meters::kLoudnessMeters)
        return meters::kNoLoudness;
    return m_loudness[size_t(meter)];
}

void QAudioMeterCtrl::readLoudness()
{
    for (int m = 0; m < meters::kLoudnessMeters; ++m) {
        MEDIACMD cmd = meters::loudnessQuery(m);
        // A query the board did not answer is no reading, not 0 LU.
        const bool answered = SetMode(&cmd) > 0;
        // Only the low 16 bits are kept. They count hundredths below zero: currentLoudness turns
        // 2300 into -23.00 LUFS.
        m_loudness[size_t(m)] = answered ? uint32_t(cmd.value) & 0xFFFF : meters::kNoLoudness;
    }
    m_meterSetUp = QLoudnessMeterConfig::anyMeterSetUp();
}

void QAudioMeterCtrl::audioTimeoutEvent()
{
    const int scale = storedScaleType();
    const int pairs = int(m_channels / 2);
    for (int p = 0; p < pairs; ++p) {
        uint32_t peak = 0;
        bool answered = false;
        // Two bits per pair: for p = 2 the mask is 3 << 4 = 0x30, which audioPeakRMS turns back
        // into pair 2.
        uint32_t rms = audioPeakRMS(int(3u << (2 * p)), peak, &answered);
        if (!answered) {
            // No answer: the peak word is the block's default too; a full-scale
            // peak line over an empty bar would be a wrong reading.
            rms = meters::rmsFallback(scale);
            peak = 0;
        }
        m_lastLevel[size_t(p)] = rms;
        m_lastPeak[size_t(p)] = peak;
    }
    if (scale != meters::kScaleDbfs)
        readLoudness();
    if (m_channels >= 2)
        updateBars(scale);
    update();
}

// On a loudness scale the bar number serves as the loudness meter number and peak hold is
// bypassed. Otherwise each pair's word is split into its two channels and passed through m_hold.
void QAudioMeterCtrl::updateBars(int scale)
{
    const int pairs = int(m_channels / 2);
    const bool loudness = meters::isLoudnessScale(scale);
    for (int p = 0; p < pairs; ++p) {
        for (int half = 0; half < 2; ++half) {
            const int channel = 2 * p + half;
            QMeterCtrl *bar = m_bars[size_t(channel)];
            if (loudness) {
                bar->setPosition(long(loudnessReading(channel)), scale & 0xFFFF);
                continue;
            }
            const long rms = meters::halfOf(uint32_t(m_lastLevel[size_t(p)]), half != 0);
            const long peak = meters::halfOf(m_lastPeak[size_t(p)], half != 0);
            const meters::PeakHold::Shown shown = m_hold.feed(channel, peak, rms);
            // With this as the context object, a pending shot is dropped if the panel goes first.
            // The timeout names no channel; it concerns m_hold as a whole.
            if (shown.startTimer)
                QTimer::singleShot(kHoldMs, this, &QAudioMeterCtrl::resetPeakTimeout);
            bar->setPeak(shown.peak);
            bar->setPosition(shown.bar, scale);
        }
    }
}

void QAudioMeterCtrl::onChannelSelect(int pair)
{
    for (QChannelSelect *button : m_pairButtons)
        if (button)
            button->setChecked(button->index() == pair);
    emit audioPairSelected(pair);
}

void QAudioMeterCtrl::setAudMeterPeakMode(int mode)
{
    m_hold.setMode(mode);
}

void QAudioMeterCtrl::resetPeakTimeout()
{
    m_hold.timeout();
}

// With readings of 2300 and 2500 and the other slots empty, the loudest is -23 and the mean -24.
// An over beside 2400 gives 0 and -12, both marked as lower bounds. When nothing reads, the
// outputs stay untouched, so callers must check the result.
bool QAudioMeterCtrl::currentLoudness(meters::LoudnessFigure *loudest, meters::LoudnessFigure *mean) const
{
    int read = 0;
    float sum = 0, highest = 0;
    bool over = false;
    for (int m = 0; m < meters::kLoudnessMeters; ++m) {
        const uint32_t reading = loudnessReading(m);
        if (reading == meters::kNoLoudness)
            continue;
        // An over counts at 0 LUFS, the least it can be.
        over = over || reading == meters::kLoudnessOver;
        const float level = reading == meters::kLoudnessOver ? 0.0f : -(float(reading) / 100.0f);
        // Levels are zero or below, so the first one has to replace the initial 0, which would
        // otherwise win the comparisons.
        highest = read == 0 ? level : std::max(highest, level);
        sum += level;
        ++read;
    }
    if (read == 0)
        return false;
    *loudest = {highest, over};
    *mean = {sum / float(read), over};
    return true;
}

// The argument is ignored. On equal levels an over replaces the stored figure, so an exact 0 gives
// way to a lower bound of 0.
void QAudioMeterCtrl::setHighestLoudness(long)
{
    meters::LoudnessFigure loudest, mean;
    if (!currentLoudness(&loudest, &mean))
        return;
    // An over stays the highest until a reset: no figure is above it.
    if (!m_highest.level || *loudest.level > *m_highest.level ||
        (*loudest.level == *m_highest.level && loudest.atLeast))
        m_highest = loudest;
}

// Each call moves the stored average halfway to the present mean: from -20, with a steady mean of
// -24, it goes to -22 and then -23. averageLoudness gives the figure without changing it. With no
// reading the average stays as it was.
meters::LoudnessFigure QAudioMeterCtrl::getAvgLoudness()
{
    meters::LoudnessFigure loudest, mean;
    if (!currentLoudness(&loudest, &mean))
        return m_average;
    // The average restarts with the first reading after a reset; once it
    // has taken in an over it is a lower bound until the next reset.
    m_average.level = m_average.level ? (*m_average.level + *mean.level) * 0.5f : *mean.level;
    m_average.atLeast = m_average.atLeast || mean.atLeast;
    return m_average;
}

// Unchecking Hold comes first, so a held board gets its release before the mode command. If Hold
// was off, toggled does not fire. Emptying both figures lets the next reading start them afresh.
void QAudioMeterCtrl::cmdResetLoudness()
{
    m_holdButton->setChecked(false);
    setLoudnessMode(0);
    m_highest = {};
    m_hold.fill(0);
    m_average = {};
}

// Old figures are cleared before new readings come in, and the signal goes last so that listeners
// find the updated state.
void QAudioMeterCtrl::onLoudnessCfgAcpt()
{
    cmdResetLoudness();
    readLoudness();
    emit loudnessCfgAcpt();
}

void QAudioMeterCtrl::onLoudnessCfg()
{
    if (!m_configDialog) {
        m_configDialog = new QLoudnessMeterConfig(this);
        connect(m_configDialog, &QDialog::accepted, this, &QAudioMeterCtrl::onLoudnessCfgAcpt);
    }
    m_configDialog->reload();
    m_configDialog->show();
}

void QAudioMeterCtrl::onLoudnessHold(bool on)
{
    m_holdButton->setString(on ? QStringLiteral("Cont.") : QStringLiteral("Hold"));
    MEDIACMD cmd = meters::loudnessHoldCommand(on);
    SetMode(&cmd);
}

// A missing list or an entry without data counts as 0 and a command is still sent, whereas
// setAudSurround sends nothing for such an entry.
void QAudioMeterCtrl::setLoudnessMode(int index)
{
    const QVariant data = m_loudnessMode ? m_loudnessMode->itemData(index) : QVariant();
    MEDIACMD cmd = meters::scaleCommand(storedScaleType(), data.isValid() ? data.toInt() : 0);
    SetMode(&cmd);
}

void QAudioMeterCtrl::setAudSurround(int index)
{
    const QVariant data = m_surround->itemData(index);
    if (!data.isValid())
        return;
    MEDIACMD cmd = meters::surroundCommand(data.toInt());
    SetMode(&cmd);
}

// Nothing supplies frame-average or content light levels to the panel.
void QAudioMeterCtrl::cmdResetMaxFallCLL() {}

void QAudioMeterCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), Qt::black);
    kvDrawDim(&painter, rect());
    // Done on each repaint, even with the loudness text hidden, so the maximum keeps up; the
    // average advances only while it is displayed.
    setHighestLoudness(0);
    QFont font(QString::fromLatin1(kPaintFamily));
    painter.setPen(Qt::white);
    if (m_loudnessDisplay) {
        font.setPointSize(validateFontSize(kReadoutFontSize));
        painter.setFont(font);
        const meters::LoudnessFigure average = getAvgLoudness();
        painter.drawText(kMaxAvgRect, kReadoutCentred,
                         QStringLiteral("Max: ") + meters::loudnessFigureText(m_highest, kReadoutDecimals) +
                             QStringLiteral("  Avg: ") + meters::loudnessFigureText(average, kReadoutDecimals));
        if (!m_meterSetUp)
            painter.drawText(kSetUpRect, kReadoutCentred, kSetUpNotice);
    }
    // The light-level read-out has no source of its own: labels only.
    font.setPointSize(validateFontSize(kLightFontSize));
    painter.setFont(font);
    painter.drawText(kFallRect, kReadoutCentred, QStringLiteral("F: "));
    painter.drawText(kContentRect, kReadoutCentred, QStringLiteral("C: "));
}
