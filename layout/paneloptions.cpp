// Panel count, scope types and the draw-flag option handlers of the main
// window's option side.
#include "paneloptions.h"

#include "boardgateway.h"
#include "drawflagword.h"
#include "mediacmdblock.h"
#include "monitorcommand.h"
#include "optioncatalogue.h"
#include "optionreplay.h"
#include "optionword.h"
#include "quadrantstore.h"
#include "settingsvmo.h"

#include <zivereraz.h>

#include <algorithm>

#include <QDebug>
#include <QPoint>

using namespace DrawFlags;

namespace {

constexpr uint32_t kZeroRecordMask = MCMD_MASK_VALUES | MCMD_VALID_EXTRA1 | MCMD_VALID_INDEX;
constexpr uint32_t kQualityMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;
constexpr int32_t kPanelQuality = 60;
constexpr int kGraticuleBrightness = 30;
// Tested as bits against a type's low byte, not compared with it: 0x04 shares a bit with 0x15 and
// matches, 0x0A shares none and does not.
constexpr uint32_t kLevelTypeBits = 0x15;
constexpr uint32_t kLowByte = 0xFF;
constexpr int kLineSelectGain = 8;
const char *const kNotShown = "Unable to find correct scope to change";

} // namespace

void sendZeroDrawRecord(int panel)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, kZeroRecordMask);
    cmd.index = panel;
    cmd.value = cmd.value2 = cmd.value3 = 0;
    cmd.extra2 = cmd.extra3 = 0;
    SetMode(&cmd);
}

void sendPanelQuality(int brightness)
{
    MEDIACMD cmd = mediaCmdSet(MCV_PANEL_QUALITY, kPanelQuality, kQualityMask);
    cmd.value2 = brightness;
    SetMode(&cmd);
}

void sendMonitorMode(int mode)
{
    MEDIACMD cmd = board::monitorModeBlock(mode);
    SetMode(&cmd);
}

// State, view and layout are held by reference and must outlive this object. The two mirrors are
// not owned and may be null, so each use tests them.
PanelOptions::PanelOptions(PanelDrawState &state, ScopeViewPort &view, const PanelLayoutSource &layout,
                           TypeFlag typeFlag, OptionMirror *hiddenPanel, OptionMirror *configPanel)
    : m_state(state), m_view(view), m_layout(layout), m_typeFlag(typeFlag),
      m_hiddenPanel(hiddenPanel), m_configPanel(configPanel)
{
}

// Gives -1 without a store, for a panel number outside the state arrays and for a cell outside the
// grid of 3 columns by 2 rows. The handlers therefore need only test for a negative result before
// they index m_state.
int PanelOptions::panelOf(int column, int row) const
{
    if (!store())
        return -1;
    const int panel = panelOfQuadrant(layoutCount(), column, row);
    if (panel < 0 || panel >= PanelDrawState::kPanels)
        return -1;
    return (column >= 0 && column <= 2 && row >= 0 && row <= 1) ? panel : -1;
}

// Uses the store without testing it, so a caller must check store() first. The panel number the
// store finds comes back through reported.
QScopeParamList PanelOptions::paramsOfPanel(int panel, int *reported) const
{
    return store()->scopeParamsOfPanel(panel, layoutCount(), reported);
}

// Sends what m_state holds now, so a handler must change the word before calling this.
void PanelOptions::push(int panel)
{
    m_view.setDrawFlags(panel, m_state.flags[panel], m_state.update[panel]);
}

// The one replay of both roads; the set-type road also mirrors each applied
// value into the hidden option panel.
void PanelOptions::replay(int panel, const QScopeParamList &params, bool mirror)
{
    using namespace OptionReplay;
    // Each step works on the word the earlier steps left. Both callers clear it first, so no bit
    // of the previous contents survives a replay.
    uint32_t &word = m_state.flags[panel];
    for (const QScopeParam &param : params) {
        const QString &key = param.name;
        if (key == QLatin1String("quad") || key == QLatin1String("type"))
            continue;
        // The same key can mean different things for different types, so m_state.type must already
        // hold the new type when the replay starts.
        const Step step = replayOption(m_state.type[panel], key, param.value, word);
        if (!step.applied)
            continue;
        const QVariant &v = param.value;
        switch (step.effect) {
        case Effect::None: break;
        case Effect::ActionSafe: m_view.setViewSwitch(ViewSwitch::ActionSafe, v.toBool()); break;
        case Effect::TitleSafe: m_view.setViewSwitch(ViewSwitch::TitleSafe, v.toBool()); break;
        case Effect::GraphicSafe: m_view.setViewSwitch(ViewSwitch::GraphicSafe, v.toBool()); break;
        case Effect::PictureFrame: m_view.setViewSwitch(ViewSwitch::PictureFrame, v.toBool()); break;
        case Effect::ActiveRegion: m_view.setViewSwitch(ViewSwitch::ActiveRegion, v.toBool()); break;
        // sendAVSyncPos also writes the position back into the quadrant's store and reads the
        // other axis from there, so one axis can be replayed without the other being at hand.
        case Effect::AvSyncPosX: sendAVSyncPos(panel, optionWord(v), true); break;
        case Effect::AvSyncPosY: sendAVSyncPos(panel, optionWord(v), false); break;
        case Effect::AvSyncDistance: sendAVSyncCptDist(panel, v.toFloat()); break;
        case Effect::AvSyncHost: sendAVSyncSrcClock(panel, v.toString()); break;
        }
        if (!mirror || !m_hiddenPanel)
            continue;
        switch (step.push) {
        case Push::None: break;
        case Push::Toggle: m_hiddenPanel->setToggleValue(key, v.toBool()); break;
        case Push::DropDown: m_hiddenPanel->setDropDownValue(key, optionInt(v)); break;
        case Push::Float: m_hiddenPanel->setFloatValue(key, v.toFloat()); break;
        case Push::String: m_hiddenPanel->setStringValue(key, v.toString()); break;
        }
    }
}

void PanelOptions::checkDisplayCount()
{
    // Without a store the built count stays as it was, so a later call can still do the rebuild
    // once the store exists.
    if (!store() || layoutCount() == m_state.displayCount)
        return;
    const int count = layoutCount();
    {
        // The configuration window has usually stored this count already;
        // an unchanged value is not written. A write goes through the open
        // settings object, which writes the file a moment later.
        const QString group = QStringLiteral("quadrants"), key = QStringLiteral("count_quad");
        QVariant stored;
        readSettings(group, [&](const QSettings &settings) { stored = settings.value(key); });
        // A missing key would also read as 0, so validity is tested apart from the number.
        if (!stored.isValid() || stored.toInt() != count)
            writeSettings(group, [&](QSettings &settings) { settings.setValue(key, count); });
    }
    m_state.displayCount = count;
    m_view.setDisplayCount(count);
    // This can be more than count, because the three-panel layout builds a fourth panel; the loops
    // below must run to built, not to count.
    const int built = builtPanels(count);
    if (built > 0) {
        int panel = 0;
        for (int j = 0; j < built; ++j) {
            const QScopeParamList params = paramsOfPanel(j, &panel);
            // The state arrays are indexed by the number the store reports, not by j, so that
            // number is checked here.
            if (panel < 0 || panel >= PanelDrawState::kPanels)
                continue;
            const QPoint quad = params.getValueOf(QStringLiteral("quad")).toPoint();
            m_state.flags[panel] = 0;
            const QVariant type = params.getValueOf(QStringLiteral("type"));
            // Only the type bits are replaced and the top byte stays: 0xAB000001 with a stored
            // type of 5 becomes 0xAB000005. Without a stored type the panel keeps the one it had.
            if (type.isValid())
                m_state.type[panel] = (m_state.type[panel] & DT_TYPE_TOP_BYTE) | (optionWord(type) & DT_TYPE_MASK);
            const QVariant intensity = params.getValueOf(QStringLiteral("intensity"));
            const QVariant quality = params.getValueOf(QStringLiteral("quality"));
            const QVariant brightness = params.getValueOf(QStringLiteral("gratBrightness"));
            // A level with an invalid value becomes 0, optionWord's default fallback.
            m_state.intensity[panel] = optionWord(intensity);
            m_state.quality[panel] = optionWord(quality);
            m_state.gratBrightness[panel] = optionWord(brightness);
            // This comes after the type is set, since the replay reads it, and before setDrawInfo,
            // which sends the finished word.
            replay(panel, params, false);
            m_view.setDrawInfo(panel, quad.x(), quad.y(), m_state.type[panel], m_state.flags[panel],
                               m_state.intensity[panel], m_state.quality[panel],
                               m_state.gratBrightness[panel], false);
        }
    }
    m_view.delayedReposition();
    // With four panels built, panels 4 and 5 get a zero record; with none built, all six do.
    for (int h = qMax(built, 0); h < PanelDrawState::kPanels; ++h)
        sendZeroDrawRecord(h);
    m_view.forceUpdateGraticules();
}

// Searches the built panels for the one the store reports as panel, because the loop index need
// not be that number. When none matches, no type or word is sent, but data mode still ends and the
// quality record still goes out.
void PanelOptions::setDisplayType(int panel, int column, int row)
{
    const int built = builtPanels(m_state.displayCount);
    int reported = 0;
    for (int i = 0; i < built && store(); ++i) {
        const QScopeParamList params = paramsOfPanel(i, &reported);
        if (reported != panel || panel < 0 || panel >= PanelDrawState::kPanels)
            continue;
        // Starting from zero drops what a handler or the previous type left in the word, which
        // then holds just what the replay puts there.
        m_state.flags[panel] = 0;
        replay(panel, params, true);
        m_view.setDrawType(panel, column, row, m_state.type[panel], false);
        push(panel);
    }
    m_view.setDataMode(false);
    sendPanelQuality(kGraticuleBrightness);
    if (panel >= 0 && panel < PanelDrawState::kPanels)
        m_view.forceUpdateGraticule(panel);
}

bool PanelOptions::showQuadrant(int column, int row, Show kind)
{
    // Must come first: it brings m_state.displayCount in line with the layout, and setDisplayType
    // relies on that count to find the panel.
    checkDisplayCount();
    if (!store())
        return false;
    int panel = -1;
    const QScopeParamList params = store()->scopeParams(column, row, layoutCount(), &panel);
    if (panel < 0 || panel >= PanelDrawState::kPanels || params.isEmpty()) {
        ErrFmtOut(ERRLEVEL_ERROR, 0, 0, "ERROR(gen): %s\n\r", kNotShown);
        return false;
    }
    const QVariant type = params.getValueOf(QStringLiteral("type"));
    // A quadrant with no type is shown but has nothing to draw, so this counts as success and the
    // panel's type is left alone.
    if (type.isNull())
        return true;
    // The picture view ignores the stored type; the other two kinds translate it through
    // m_typeFlag.
    const uint32_t drawType = kind == Show::Picture ? uint32_t(DT_PICTURE_VIEW)
                                                    : uint32_t(m_typeFlag(optionInt(type)));
    // Written before setDisplayType, which replays the options against this type and sends it.
    m_state.type[panel] = (m_state.type[panel] & DT_TYPE_TOP_BYTE) | (drawType & DT_TYPE_MASK);
    if (kind == Show::Wave)
        setFlag(column, row, DF_FULL_SCALE, false);
    setDisplayType(panel, column, row);
    return true;
}

// Changes the live word and sends it, but stores nothing. Keeping the choice is the caller's part,
// as menuValueBool does with storeOption.
void PanelOptions::setFlag(int column, int row, uint32_t bit, bool on, bool graticule)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    m_state.flags[panel] = withFlag(m_state.flags[panel], bit, on);
    push(panel);
    if (graticule)
        m_view.forceUpdateGraticule(panel);
}

// For a bit that means the opposite of its option: switching the option on clears the bit.
void PanelOptions::setInverted(int column, int row, uint32_t bit, bool on)
{
    setFlag(column, row, bit, !on);
}

// A bit of 0 with on set leaves the whole group clear. menuValueInt uses this for a member without
// a bit and for a place past either end.
void PanelOptions::setGroupMember(int column, int row, uint32_t group, uint32_t bit, bool on)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    m_state.flags[panel] = withGroupMember(m_state.flags[panel], group, bit, on);
    push(panel);
}

// The value must already stand in the field's bit position, since nothing is shifted here;
// menuValueInt shifts it back down before storing it.
void PanelOptions::setField(int column, int row, uint32_t field, uint32_t value, bool graticule)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    m_state.flags[panel] = withField(m_state.flags[panel], field, value);
    push(panel);
    if (graticule)
        m_view.forceUpdateGraticule(panel);
}

void PanelOptions::setShowIllegal(int column, int row, bool on)
{
// Expands to one setField call per catalogue row. The row's bits serve as both field and value, so
// a row with several bits sets or clears them together.
#define VIREMO_SLOT(slot, key, bits) setField(column, row, bits, on ? (bits) : 0);
    VIREMO_SLOT_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT
}

// Overlay implies parade: switching parade off also unticks the overlay
// box, whose signal comes back through the window into setOverlay.
void PanelOptions::setParade(int column, int row, bool on)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    m_state.flags[panel] = withFlag(m_state.flags[panel], DF_PARADE, on);
    // The parade bit is already clear at this point, since unticking can re-enter setOverlay,
    // which edits and sends the same word. The push below then sends the word with both changes in
    // it.
    if (!on && m_configPanel)
        m_configPanel->setToggleValue(QStringLiteral("overlay"), false);
    push(panel);
}

void PanelOptions::setOverlay(int column, int row, bool on)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    // Parade can stand without overlay, so switching overlay off leaves the parade bit as it is.
    if (!on) {
        m_state.flags[panel] &= ~DF_OVERLAY;
        push(panel);
        return;
    }
    // Both bits are set before the box is ticked, so a setParade call that the tick sets off finds
    // its bit in place.
    m_state.flags[panel] |= DF_OVERLAY | DF_PARADE;
    if (m_configPanel)
        m_configPanel->setToggleValue(QStringLiteral("showparade"), true);
    push(panel);
}

void PanelOptions::setHistoTarget(int column, int row, uint32_t value)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    // Read once, from the view and not from m_state, so every row below judges its clears against
    // the same word while m_state.flags changes.
    const uint32_t held = m_view.getDrawFlags(panel);
// The value is ORed in again after each row's clears, so a bit of it that a later row clears is
// back before the word is sent.
#define VIREMO_TARGET(slot, key, field, rules) \
    m_state.flags[panel] = (m_state.flags[panel] & ~targetClears(rules, field, held)) | value;
    VIREMO_TARGET_OPTIONS(VIREMO_TARGET)
#undef VIREMO_TARGET
    push(panel);
}

void PanelOptions::setLevel(int column, int row, int which, int value)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    switch (which) {
    case 0:
        // The unscaled value is kept and the gain is applied to what is sent: with line select on,
        // 20 is stored as 20 and sent as 160. setLineSelect can then return to 20.
        m_state.intensity[panel] = value;
        m_view.setIntensity(panel, m_state.lineSelect ? value * kLineSelectGain : value);
        break;
    case 1: m_state.quality[panel] = value; m_view.setQuality(panel, value); break;
    default: m_state.gratBrightness[panel] = value; m_view.setGratBrightness(panel, value); break;
    }
}

void PanelOptions::setZoom(int column, int row, float zoom)
{
    const int panel = panelOf(column, row);
    if (panel >= 0)
        m_view.setZoomLevel(panel, double(zoom));
}

void PanelOptions::setViewSwitch(ViewSwitch which, bool on, const char *settingsKey)
{
    m_view.setViewSwitch(which, on);
    setIntViremo(QString::fromLatin1(settingsKey), on ? 1 : 0);
}

// The slider's value goes to the view alone. m_state keeps each panel's own levels, which
// setLineSelect falls back on when it is given a negative intensity.
void PanelOptions::trackAll(int which, int value)
{
    // Every built panel, the three-panel layout's fourth included, keeps the
    // grid cell its layout gives it.
    const int count = m_state.displayCount;
    // The cap keeps the index inside m_state.type, which is read below.
    const int built = std::min(builtPanels(count), int(PanelDrawState::kPanels));
    const int v = m_state.lineSelect ? value * kLineSelectGain : value;
    for (int i = 0; i < built; ++i) {
        switch (which) {
        case 0: m_view.setIntensity(i, v); break;
        case 1: m_view.setQuality(i, v); break;
        default: m_view.setGratBrightness(i, v); break;
        }
    }
    for (int i = 0; i < built; ++i) {
        int column = 0, row = 0;
        if (quadrantOfPanel(count, i, &column, &row))
            m_view.setDrawType(i, column, row, m_state.type[i], false);
    }
}

std::vector<QPoint> PanelOptions::choosePqScale(bool on)
{
    const int count = m_state.displayCount;
    const int built = std::min(builtPanels(count), int(PanelDrawState::kPanels));
    // The cells are gathered before any option changes, so the choice of panels rests on the state
    // as it was at the call.
    std::vector<QPoint> quadrants;
    for (int i = 0; i < built; ++i) {
        int column = 0, row = 0;
        // The top byte is masked off, as it is not part of the type and would spoil the
        // comparison.
        if ((m_state.type[i] & DT_TYPE_MASK) == DT_WAVE && quadrantOfPanel(count, i, &column, &row))
            quadrants.emplace_back(column, row);
    }
    for (const QPoint &q : quadrants)
        menuValueBool(optionMenuItem("st2084"), q.x(), q.y(), on);
    return quadrants;
}

void PanelOptions::setLineSelect(bool on, int intensity)
{
    // Kept for setLevel and trackAll, which scale later changes by the same gain while it is set.
    m_state.lineSelect = on;
    const int count = m_state.displayCount;
    for (int i = 0; i < count && i < PanelDrawState::kPanels; ++i) {
        // A negative intensity (the meter panel's Line Sel) is each panel's own.
        const int level = intensity >= 0 ? intensity : int(m_state.intensity[i]);
        // m_state.intensity is not touched, so a panel's own level of 30 goes out as 240 when line
        // select is switched on and as 30 again when it is switched off.
        m_view.setIntensity(i, on ? level * kLineSelectGain : level);
    }
}

void PanelOptions::refreshLevelGraticules()
{
    for (int i = 0; i < PanelDrawState::kPanels; ++i)
        if (m_state.type[i] & kLowByte & kLevelTypeBits)
            m_view.forceUpdateGraticule(i);
}

// Works on singleType, apart from the per-panel types, so the panels keep theirs. drawType is ORed
// in unmasked and must come with its top byte clear.
void PanelOptions::showSingle(int, uint32_t drawType, int brightness)
{
    m_state.singleType = (m_state.singleType & DT_TYPE_TOP_BYTE) | drawType;
    m_view.setSingleDrawType(m_state.singleType);
    m_view.setDataMode(false);
    sendPanelQuality(brightness);
}

void PanelOptions::enterDataView()
{
    uint32_t &word = m_state.type[0];
    // Saved only on the way in. A second call while the data view is up would otherwise overwrite
    // the saved word with the data type, and leaveDataView would have nothing to go back to.
    if ((word & kLowByte) != DT_DATA)
        m_state.savedDataType = word;
    word = (word & DT_TYPE_TOP_BYTE) | DT_DATA;
    m_view.setDrawType(0, 0, 0, word, true);
    qDebug().noquote() << "Viremo tracking action: switched to data";
    m_view.setDataMode(true);
}

bool PanelOptions::leaveDataView()
{
    uint32_t &word = m_state.type[0];
    // Outside the data view nothing is restored or sent: savedDataType may be stale or still 0,
    // and copying it would lose panel 0's type.
    if ((word & kLowByte) != DT_DATA)
        return false;
    // The whole word comes back, its top byte as it was when the data view was entered.
    word = m_state.savedDataType;
    m_view.setDrawType(0, 0, 0, word, true);
    m_view.setDataMode(false);
    return true;
}
