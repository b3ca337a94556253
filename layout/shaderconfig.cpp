/*
 * Lets the user pick a monitor mode with its settings and sends them to the board as one command.
 * The control handlers end in updateShader, which rereads all the controls, has
 * board::monitorBlock build the MEDIACMD and hands it to SetMode, so a command carries the full
 * state and not just the change. Picking a mode runs onItemSelected, which first enables the
 * controls of that mode and loads its remembered colour, then sends. setByKeyCommand brings the
 * dialog in line with a mode chosen by key, and resizeEvent places the widgets by hand.
 */
#include "shaderconfig.h"

#include "appfont.h"
#include "boardgateway.h"
#include "colorbutton.h"
#include "mediacmdblock.h"
#include "monitorcommand.h"
#include "settingsvmo.h"
#include "shaderrange.h"

#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kRowHeight = 24;
constexpr int kRowStep = 27;
constexpr int kDialogWidth = 444;
constexpr int kDialogHeight = 580;
constexpr int kLabelWidth = 100;
constexpr int kColumnGap = 4;
const QString kPathKey = QStringLiteral("shaderpath");

struct ModeEntry {
    const char *label;
    int mode;
};
// The order here is the order in the combo box. The mode travels as item data, so entries can be
// moved without changing what is sent, but the constructor preselects whichever comes first.
const ModeEntry kModeEntries[] = {
    {QT_TRANSLATE_NOOP("QShaderConfig", "Off"), MDM_OFF},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Luma Only"), MDM_LUMA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Red Only"), MDM_RED},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Green Only"), MDM_GREEN},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Blue Only"), MDM_BLUE},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Focus Assist"), MDM_FOCUS},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Zebra Luma"), MDM_ZEBRA_LUMA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Zebra Chroma"), MDM_ZEBRA_CHROMA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Clipping"), MDM_CLIP},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Edge Difference"), MDM_EDGE_DIFFERENCE},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Calibrate"), MDM_CALIBRATE},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Flip Flop"), MDM_FLIP_FLOP},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Show Alpha"), MDM_ALPHA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Opacity"), MDM_OPACITY},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Luma Key"), MDM_KEY_LUMA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Green Screen Key"), MDM_KEY_GREEN},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Chroma Key Despill"), MDM_KEY_DESPILL},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Chroma Key Simple"), MDM_KEY_CHROMA},
    {QT_TRANSLATE_NOOP("QShaderConfig", "False Colour"), MDM_FALSE_COLOR},
    {QT_TRANSLATE_NOOP("QShaderConfig", "HDR False Colour"), MDM_HDR_FALSE_COLOR},
    {QT_TRANSLATE_NOOP("QShaderConfig", "Neutral"), MDM_NEUTRAL},
};

// Where each range's value goes in the command's values, and its unit
// there: the percent sliders hold tenths of a percent.
struct RangeValue {
    QShaderConfig::Range range;
    double board::MonitorValues::*field;
    double unit;
};
// Each range set up in the constructor needs an entry here, since updateShader fills the command's
// values from this table alone. A percent slider standing at 107 is sent as 107 / 10 = 10.7.
const RangeValue kRangeValues[] = {
    {QShaderConfig::RngLuma, &board::MonitorValues::luma, 10},
    {QShaderConfig::RngChroma, &board::MonitorValues::chroma, 10},
    {QShaderConfig::RngHighLuma, &board::MonitorValues::highLuma, 1},
    {QShaderConfig::RngLowLuma, &board::MonitorValues::lowLuma, 1},
    {QShaderConfig::RngSmoothing, &board::MonitorValues::smoothing, 1},
    {QShaderConfig::RngOpacity, &board::MonitorValues::opacity, 1},
    {QShaderConfig::RngIntensity, &board::MonitorValues::intensity, 1},
    {QShaderConfig::RngBrightness, &board::MonitorValues::brightness, 1},
    {QShaderConfig::RngContrast, &board::MonitorValues::contrast, 1},
    {QShaderConfig::RngSaturation, &board::MonitorValues::saturation, 1},
    {QShaderConfig::RngWarmth, &board::MonitorValues::warmth, 1},
    {QShaderConfig::RngGamma, &board::MonitorValues::gamma, 1},
    {QShaderConfig::RngHueDiff, &board::MonitorValues::hueDiff, 1},
    {QShaderConfig::RngSatDiff, &board::MonitorValues::satDiff, 1},
    {QShaderConfig::RngLightness, &board::MonitorValues::lightness, 1},
};

// Returns an empty string when the user cancels, which onBrowseFile takes as no choice.
QString defaultFileDialog(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder, QStringLiteral("All Files (*.*)"));
}

// One dialog function for all QShaderConfig instances, replaced through setFileDialog.
QShaderConfig::FileDialog g_fileDialog = defaultFileDialog;

} // namespace

void QShaderConfig::setFileDialog(FileDialog dialog)
{
    // A null dialog restores the default, so g_fileDialog can be called without a check.
    g_fileDialog = dialog ? dialog : defaultFileDialog;
}

// Creates every control with its starting value before connecting the signals. The order matters:
// updateShader reads all the controls, and adding the first combo entry already changes the
// current index, so connecting earlier would send commands while the dialog is still being built.
QShaderConfig::QShaderConfig(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("Monitor Settings"));
    m_colour = new QColorButton(this);
    m_browse = new QPushButton(tr("Browse"), this);
    m_file = new QLineEdit(this);
    // The number in brackets in each label repeats the default passed as the last argument; change
    // both together.
    initRange(RngLuma, tr("Luma (10.7)"), QSliderF::Percent, 0, 100, 10.7f);
    initRange(RngHighLuma, tr("High Luma (0.82)"), QSliderF::Float, 0, 1, 0.82f);
    initRange(RngLowLuma, tr("Low Luma (0.0625)"), QSliderF::Float, 0, 1, 0.0625f);
    initRange(RngSmoothing, tr("Smoothing (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngOpacity, tr("Opacity (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngIntensity, tr("Intensity (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngBrightness, tr("Brightness (1.0)"), QSliderF::Float, 0, 4, 1.0f);
    initRange(RngContrast, tr("Contrast (1.0)"), QSliderF::Float, 0, 4, 1.0f);
    initRange(RngSaturation, tr("Saturation (1.0)"), QSliderF::Float, 0, 4, 1.0f);
    initRange(RngWarmth, tr("Warmth (0)"), QSliderF::Float, 0, 1, 0.0f);
    initRange(RngGamma, tr("Gamma (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngChroma, tr("Chroma (9.7)"), QSliderF::Percent, 0, 100, 9.7f);
    initRange(RngHueDiff, tr("Hue Diff (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngSatDiff, tr("Sat Diff (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    initRange(RngLightness, tr("Lightness (0.5)"), QSliderF::Float, 0, 1, 0.5f);
    const QString checks[] = {tr("Interlaced"), tr("Invert"), tr("Full Range"), tr("Flip"), tr("Flop")};
    for (int i = 0; i < CheckCount; ++i)
        m_checks[i] = new QCheckBox(checks[i], this);
    m_checks[ChkFullRange]->setChecked(true);
    const QString radios[] = {tr("Basic"), tr("Primatte"), tr("Ultimatte"), tr("Mask")};
    for (int i = 0; i < RadioCount; ++i)
        m_radios[i] = new QRadioButton(radios[i], this);
    // Radio buttons with the same parent exclude each other, so checking one of the four clears
    // the others.
    m_radios[RadBasic]->setChecked(true);
    m_modes = new QComboBox(this);

    // The colour button's own dialog runs first (its connection is older),
    // so the change handler sends the colour the user accepted.
    for (QCheckBox *check : m_checks)
        connect(check, SIGNAL(clicked(bool)), this, SLOT(onCheckChanged(bool)));
    for (QRadioButton *radio : m_radios)
        connect(radio, SIGNAL(clicked(bool)), this, SLOT(onCheckChanged(bool)));
    connect(m_colour, SIGNAL(clicked(bool)), this, SLOT(onCheckChanged(bool)));
    for (const ModeEntry &entry : kModeEntries)
        m_modes->addItem(tr(entry.label), entry.mode);
    m_modes->setCurrentIndex(0);
    connect(m_modes, SIGNAL(currentIndexChanged(int)), this, SLOT(onItemSelected(int)));
    connect(m_browse, SIGNAL(clicked()), this, SLOT(onBrowseFile()));
    // Starts with the mode-specific controls disabled, as for a mode without settings.
    enableForMode(-1);
    setFixedSize(4 * g_cxWindow + kDialogWidth, kDialogHeight);
}

// Creates the label and the slider under the same index, which is what lets resizeEvent put them
// side by side. The range gives min and max before the default, unlike a call that reads label,
// default, limits.
void QShaderConfig::initRange(Range id, const QString &label, int type, float min, float max, float def)
{
    m_labels[id] = new QLabel(label, this);
    m_ranges[id] = new QShaderRange(QSliderF::Type(type), min, max, def, 1, this);
}

// Gives the slider's raw value, which for percent sliders is in tenths; updateShader divides by
// the unit from kRangeValues.
float QShaderConfig::rangeValue(Range id) const
{
    return m_ranges[id]->slider->value();
}

// Disables everything that depends on the mode, then enables what the given mode uses; a mode
// without a case, such as -1, leaves it all disabled. Disabling affects only the user's access:
// updateShader still reads and sends the values of disabled controls. Modes with a colour also
// load their remembered one into the button, so this has to run before updateShader, which would
// otherwise send and remember the previous mode's colour.
void QShaderConfig::enableForMode(int mode)
{
    m_colour->setEnabled(false);
    m_browse->setEnabled(false);
    m_file->setEnabled(false);
    for (QShaderRange *range : m_ranges)
        range->setEnabled(false);
    // Full Range is left out because it is not tied to a mode and stays available in all of them.
    for (int i = 0; i < CheckCount; ++i)
        if (i != ChkFullRange)
            m_checks[i]->setEnabled(false);
    for (QRadioButton *radio : m_radios)
        radio->setEnabled(false);

    auto enable = [](std::initializer_list<QWidget *> widgets) {
        for (QWidget *w : widgets)
            w->setEnabled(true);
    };
    const auto r = [this](Range id) { return static_cast<QWidget *>(m_ranges[id]); };
    QCheckBox *invert = m_checks[ChkInvert];
    switch (mode) {
    case MDM_ZEBRA_LUMA: enable({r(RngLuma)}); break;
    case MDM_ZEBRA_CHROMA: enable({r(RngChroma)}); break;
    case MDM_CLIP: enable({r(RngHighLuma), r(RngLowLuma), m_colour}); m_colour->setColor(m_clipColour); break;
    case MDM_FOCUS: enable({m_colour}); m_colour->setColor(m_focusColour); break;
    case MDM_CALIBRATE:
        enable({r(RngBrightness), r(RngContrast), r(RngSaturation), r(RngWarmth), r(RngGamma),
                m_checks[ChkInterlaced]});
        break;
    case MDM_FLIP_FLOP: enable({m_checks[ChkFlip], m_checks[ChkFlop]}); break;
    case MDM_OPACITY: enable({m_browse, m_file, r(RngOpacity), invert}); break;
    case MDM_KEY_LUMA: enable({invert, m_browse, m_file, r(RngHighLuma), r(RngLowLuma), r(RngSmoothing)}); break;
    case MDM_KEY_GREEN: enable({invert, m_browse, m_file}); break;
    case MDM_KEY_CHROMA:
        enable({invert, m_browse, m_file, m_colour});
        m_colour->setColor(m_keyColour);
        break;
    case MDM_KEY_DESPILL:
        enable({invert, m_browse, m_file, m_colour, m_radios[RadBasic], m_radios[RadPrimatte],
                m_radios[RadUltimatte], m_radios[RadMask]});
        m_colour->setColor(m_despillColour);
        break;
    // Shares its remembered colour with Chroma Key Despill, so a colour picked in one mode appears
    // in the other.
    case MDM_NEUTRAL:
        enable({invert, m_colour, r(RngIntensity)});
        m_colour->setColor(m_despillColour);
        break;
    default: break;
    }
}

void QShaderConfig::onItemSelected(int index)
{
    // Index -1 means no entry is selected; m_mode then becomes an invalid QVariant and the
    // controls are set up as for mode -1.
    m_mode = index >= 0 ? m_modes->itemData(index, Qt::UserRole) : QVariant();
    enableForMode(m_mode.isValid() ? m_mode.toInt() : -1);
    updateShader();
}

// Selects the entry for a mode chosen by key. Changing the index sends through onItemSelected, so
// updateShader is called directly only when the entry is already current and Flop has just been
// checked. If the entry is current and nothing was checked, nothing is sent.
void QShaderConfig::setByKeyCommand(int mode)
{
    const int index = m_modes->findData(mode, Qt::UserRole, Qt::MatchExactly);
    if (index >= 0) {
        // Flip Flop with neither box checked shows the picture as it is: the
        // key mirrors it (Flop), as the board shows the mode sent alone.
        QCheckBox *flip = m_checks[ChkFlip], *flop = m_checks[ChkFlop];
        const bool mirror = mode == MDM_FLIP_FLOP && !flip->isChecked() && !flop->isChecked();
        // Done before the index changes, so the command sent by that change already carries the
        // flop. setChecked does not emit clicked, so this line sends nothing by itself.
        if (mirror)
            flop->setChecked(true);
        if (index != m_modes->currentIndex())
            m_modes->setCurrentIndex(index);
        else if (mirror)
            updateShader();
        return;
    }
    // The key has already sent a mode the list does not offer: show no
    // entry and send nothing, so the mode stays on.
    const QSignalBlocker block(m_modes);
    // Unblocked, this would run onItemSelected(-1), which clears m_mode and sends a command over
    // the key's mode.
    m_modes->setCurrentIndex(-1);
    m_mode = mode;
    enableForMode(-1);
}

void QShaderConfig::onBrowseFile()
{
    const QString path = g_fileDialog(this, recentPath(kPathKey));
    if (path.isEmpty())
        return;
    // Only the folder is stored, as the starting point for the next browse.
    recentPath(kPathKey, QFileInfo(path).absolutePath());
    m_file->setText(path);
    // Setting the text triggers no handler here, so the new path has to be sent explicitly.
    updateShader();
}

// These slots ignore their argument, because updateShader reads the current state from the
// controls.
void QShaderConfig::onValueChangedInt(int) { updateShader(); }
void QShaderConfig::onValueChangedFloat(float) { updateShader(); }
void QShaderConfig::onValueChangedPercent(int) { updateShader(); }
void QShaderConfig::onCheckChanged(bool) { updateShader(); }

// Collects all the controls into one MonitorValues, builds the command and sends it. The colour is
// remembered only once the command could be built, so a rejected path leaves the remembered
// colours unchanged.
void QShaderConfig::updateShader()
{
    const int mode = currentMode();
    const QColor colour = m_colour->color();
    board::MonitorValues v;
    for (const RangeValue &r : kRangeValues)
        v.*r.field = rangeValue(r.range) / r.unit;
    v.interlaced = m_checks[ChkInterlaced]->isChecked();
    v.invert = m_checks[ChkInvert]->isChecked();
    v.fullRange = m_checks[ChkFullRange]->isChecked();
    v.flip = m_checks[ChkFlip]->isChecked();
    v.flop = m_checks[ChkFlop]->isChecked();
    // Drops the alpha byte: opaque red is 0xFFFF0000 in Qt and goes out as 0xFF0000.
    v.colour = int64_t(colour.rgb() & 0xFFFFFF);
    // Basic has no test of its own; it is the 0 left when none of the other three is checked.
    v.keyType = m_radios[RadPrimatte]->isChecked()    ? 1
                : m_radios[RadUltimatte]->isChecked() ? 2
                : m_radios[RadMask]->isChecked()      ? 3
                                                      : 0;
    v.file = m_file->text().toUtf8().toStdString();
    MEDIACMD cmd;
    // On failure cmd is not sent, and the board gets nothing from this change.
    if (!board::monitorBlock(mode, v, &cmd)) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", "Monitor key or overlay path too long; not sent");
        return;
    }
    // The colour modes remember the colour for their group.
    switch (mode) {
    case MDM_CLIP: m_clipColour = colour; break;
    case MDM_FOCUS: m_focusColour = colour; break;
    case MDM_KEY_CHROMA: m_keyColour = colour; break;
    case MDM_KEY_DESPILL:
    case MDM_NEUTRAL: m_despillColour = colour; break;
    default: break;
    }
    SetMode(&cmd);
}

// Lays out 21 rows by hand: mode, colour and file on rows 0 to 2, the ranges from row 3, the
// switches on rows 18 and 19 and the key types on row 20. The last row starts at 4 + 27 * 20 = 544
// and ends within the dialog height of 580.
void QShaderConfig::resizeEvent(QResizeEvent *)
{
    const int w = width();
    // The label column is as wide as its longest label ("High Luma (0.85)"
    // and its like are never cut); the ranges take what is left.
    int labelWidth = kLabelWidth;
    for (QLabel *label : m_labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    const int l = g_cxWindow + labelWidth;
    auto top = [](int row) { return 4 + kRowStep * row; };
    // x ranges are inclusive pixel columns: width = last - first + 1.
    auto place = [&](QWidget *widget, int first, int last, int row) {
        widget->setGeometry(first, top(row), last - first + 1, kRowHeight);
    };
    // Equal columns with a 4-pixel gap between first and last.
    auto column = [&](QWidget *widget, int first, int last, int count, int index, int row) {
        // Integer division leaves any remainder free at the right. With first 4, last 439 and
        // three columns, each is (436 - 8) / 3 = 142 wide, and they start at 4, 150 and 296.
        const int each = (last - first + 1 - (count - 1) * kColumnGap) / count;
        const int left = first + index * (each + kColumnGap);
        place(widget, left, left + each - 1, row);
    };
    place(m_modes, 4, w - 5, 0);
    place(m_colour, 4, w - 5, 1);
    place(m_browse, 4, l + 3, 2);
    place(m_file, l + 7, w - 6, 2);
    // The fifteen ranges fill rows 3 to 17. The rows below are fixed numbers, so another range
    // would overlap row 18 unless those rows and the dialog height move too.
    for (int i = 0; i < RangeCount; ++i) {
        place(m_labels[i], 4, l + 3, 3 + i);
        // The slider is 16 pixels high and starts 6 below the row's top, so it sits inside the
        // 24-pixel row beside its label.
        m_ranges[i]->setGeometry(l + 7, top(3 + i) + 6, w - 6 - (l + 7) + 1, 16);
    }
    // The switches and key types across the whole width, so their texts
    // ("Full Range", "Ultimatte") are never cut.
    column(m_checks[ChkInterlaced], 4, w - 5, 3, 0, 18);
    column(m_checks[ChkFullRange], 4, w - 5, 3, 1, 18);
    column(m_checks[ChkInvert], 4, w - 5, 3, 2, 18);
    column(m_checks[ChkFlip], 4, w - 5, 3, 0, 19);
    column(m_checks[ChkFlop], 4, w - 5, 3, 1, 19);
    for (int i = 0; i < RadioCount; ++i)
        column(m_radios[i], 4, w - 5, RadioCount, i, 20);
}
