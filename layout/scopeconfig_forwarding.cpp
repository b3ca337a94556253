// The "Scope Config" window's option and scope-type slots: each stores the
// value for the selected quadrant, then re-emits it with the quadrant's
// column and row to the main window; and the wiring of those signals.
#include "scopeconfig.h"

#include "controlgroup.h"
#include "optioncatalogue.h"
#include "optionword.h"
#include "scopetypes.h"
#include "scopewidget.h"

#include <zivereraz.h>

#include <QCoreApplication>
#include <QMetaMethod>

namespace {

// setScope compares each key with this one, so that a stored type also reaches the tile;
// showPicture skips it when it carries options over to another quadrant.
const QString kForwardTypeKey = QStringLiteral("type");
// Must equal the tile's title exactly: the two audio meter slots below drop the value on any
// difference.
const QString kAudioMetersTitle = QStringLiteral("Audio Meters");

// The option signals wired to the main window's slots of the same name.
const char *const kForwardedSignals[] = {
#define VIREMO_SIGNAL_Forward(slot) #slot "(int,int,bool)",
#define VIREMO_SIGNAL_Own(slot) #slot "(int,int,bool)",
#define VIREMO_SIGNAL(slot, key, label, control, kind, bits, types, quiet, menus, http, on, preset, config, ...) \
    VIREMO_SIGNAL_##config(slot)
    VIREMO_ALL_OPTIONS(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
#undef VIREMO_SIGNAL_Own
#undef VIREMO_SIGNAL_Forward
#define VIREMO_SIGNAL(slot, signal, ...) #signal "(int,int,bool)",
    VIREMO_VIEW_SWITCHES(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
#define VIREMO_SIGNAL(slot, ...) #slot "(int,int,bool)",
    VIREMO_GROUP_OPTIONS(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
#define VIREMO_VALUE_Field "int"
#define VIREMO_VALUE_DwordField "DWORD"
#define VIREMO_VALUE_AudioPair "int"
#define VIREMO_SIGNAL(slot, key, kind, ...) #slot "(int,int," VIREMO_VALUE_##kind ")",
    VIREMO_FIELD_OPTIONS(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
#undef VIREMO_VALUE_AudioPair
#undef VIREMO_VALUE_DwordField
#undef VIREMO_VALUE_Field
    "trackIntensity(int,int,int)", "trackQuality(int,int,int)", "trackGratBrightness(int,int,int)",
#define VIREMO_SIGNAL(slot, ...) #slot "(int,int,bool)",
    VIREMO_SLOT_OPTIONS(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
    "toggleZoom(int,int,float)",
#define VIREMO_SIGNAL(slot, ...) #slot "(int,int,int)",
    VIREMO_TARGET_OPTIONS(VIREMO_SIGNAL)
#undef VIREMO_SIGNAL
    "toggleSyncPos(int,int,int,int)", "toggleSyncCaptureValue(int,int,float)",
    "toggleSyncSrcClock(int,int,QString)"};

// Method handles belong to a class, not to an object, so one resolved pair serves every later
// connect and disconnect for a receiver of that class.
struct Wire {
    QMetaMethod signal;
    QMetaMethod slot;
};

// The signal and slot pairs for one receiver class, resolved once; a slot
// the receiver lacks is logged once and left out.
const QVector<Wire> &wiresFor(const QObject *sender, const QObject *receiver)
{
    // The cache holds one receiver class at a time; a receiver of another class replaces the list.
    // Unguarded statics are enough because the window lives on the GUI thread only.
    static const QMetaObject *resolvedFor = nullptr;
    static QVector<Wire> wires;
    if (resolvedFor == receiver->metaObject())
        return wires;
    // Set before the lookup, so that a missing slot is reported when the class is first resolved
    // and not again on every quadrant load.
    resolvedFor = receiver->metaObject();
    wires.clear();
    for (const char *signature : kForwardedSignals) {
        // The lookups compare signature text, and a typedef is not seen through:
        // toggleSyncPattern(int,int,DWORD) matches only a slot that is itself declared with DWORD,
        // not with uint32_t.
        const QByteArray normal = QMetaObject::normalizedSignature(signature);
        const int s = sender->metaObject()->indexOfSignal(normal);
        const int r = receiver->metaObject()->indexOfSlot(normal);
        // Either side can be missing, and the message is the same for both, so check the signal's
        // spelling here as well as the receiver's slot.
        if (s < 0 || r < 0) {
            ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r",
                      QByteArray("no slot for option signal " + normal).constData());
            continue;
        }
        wires.append({sender->metaObject()->method(s), receiver->metaObject()->method(r)});
    }
    return wires;
}

} // namespace

// Every signature in the table carries a value after column and row, so the show signals for the
// scope types and updateCount are untouched by this method and by disconnectSignals.
void QScopeConfig::connectSignals()
{
    QObject *receiver = parent();
    if (!receiver)
        return;
    // Unique connections: nested quadrant loads never double a connection.
    for (const Wire &wire : wiresFor(this, receiver))
        connect(this, wire.signal, receiver, wire.slot, Qt::UniqueConnection);
}

// There is no counter: one call undoes any number of earlier connectSignals calls, and a single
// connectSignals wires everything again.
void QScopeConfig::disconnectSignals()
{
    QObject *receiver = parent();
    if (!receiver)
        return;
    for (const Wire &wire : wiresFor(this, receiver))
        disconnect(this, wire.signal, receiver, wire.slot);
}

// ---- store ------------------------------------------------------------

void QScopeConfig::setScopeValue(QString key, QVariant value, QScopeWidget *tile)
{
    if (tile)
        m_store.setScopeValue(key, value, tile->column(), tile->row());
}

// Writes the store only. A caller that stores a type this way must call setQuadType on the tile
// itself, as showPicture does for the quadrant that loses the picture.
void QScopeConfig::setScopeValue(QString key, QVariant value, int column, int row)
{
    m_store.setScopeValue(key, value, column, row);
}

// The way to store for the selected quadrant: the type key also updates the tile, which keeps the
// map and the store in step.
void QScopeConfig::setScope(QString key, QVariant value)
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    setScopeValue(key, value, tile);
    if (key == kForwardTypeKey)
        tile->setQuadType(optionInt(value));
}

// Takes the type from the option panel, not from the tile, so the panel must already have the
// wanted type selected.
void QScopeConfig::setScope()
{
    setScope(kForwardTypeKey, m_optionGroup->currentType());
}

// Without a tile the result is an invalid QVariant, which the callers convert like any other
// value; toFloat makes 0 of it.
QVariant QScopeConfig::scopeValue(QString key, QScopeWidget *tile) const
{
    return tile ? m_store.scopeValue(key, tile->column(), tile->row()) : QVariant();
}

QVariant QScopeConfig::scopeValue(QString key, int column, int row) const
{
    return m_store.scopeValue(key, column, row);
}

// The layout's panel count goes along with column and row, so displayIndex is the answer for the
// current layout and must be asked for again after a layout change.
QScopeParamList QScopeConfig::scopeParams(int column, int row, int *displayIndex)
{
    return m_store.scopeParams(column, row, m_displayCount, displayIndex);
}

QScopeParamList QScopeConfig::scopeParams(int displayIndex, int *outIndex)
{
    return m_store.scopeParamsOfPanel(displayIndex, m_displayCount, outIndex);
}

// Without a selected quadrant a switch reads as true, unlike the number and text versions below,
// which give an empty value's conversion.
bool QScopeConfig::getInitialValueBool(QString key)
{
    QScopeWidget *tile = getSelected();
    return tile ? scopeValue(key, tile).toBool() : true;
}

// Needs no test for a selection, since scopeValue accepts a null tile.
int QScopeConfig::getIntialValueInt(QString key)
{
    return optionInt(scopeValue(key, getSelected()));
}

float QScopeConfig::getInitialValueFloat(QString key)
{
    return scopeValue(key, getSelected()).toFloat();
}

QString QScopeConfig::getInitialValueString(QString key)
{
    QScopeWidget *tile = getSelected();
    return tile ? scopeValue(key, tile).toString() : QString();
}

// Resets stored values only; this method neither loads the panel nor emits an option signal.
void QScopeConfig::setToDefaultValues()
{
    if (QScopeWidget *tile = getSelected())
        m_store.setToDefaultValues(tile->column(), tile->row());
}

// One Picture quadrant: a quadrant that gives the picture up becomes a
// vectorscope; its options move with the picture.
void QScopeConfig::showPicture()
{
    // Comes first because currentType is read back from the panel further down. The panel changes
    // even when no quadrant is selected.
    m_optionGroup->setSelected(QControlGroup::Picture, true);
    QScopeWidget *selected = getSelected();
    if (!selected)
        return;
    QScopeParamList moved;
    for (QScopeWidget *tile : m_tiles) {
        // Goes by the stored type, so a quadrant counts as a picture whether or not a panel
        // currently shows it.
        if (tile == selected || optionInt(scopeValue(kForwardTypeKey, tile)) != QControlGroup::Picture)
            continue;
        int unused = -1;
        // Read before the type is overwritten. Should several quadrants hold the picture, the
        // options of the last one in tile order are moved.
        moved = scopeParams(tile->column(), tile->row(), &unused);
        setScopeValue(kForwardTypeKey, int(QControlGroup::Vector), tile);
        tile->setQuadType(QControlGroup::Vector);
        emit showVector(tile->column(), tile->row());
        // Runs waiting events, among them a queued onScopeClicked, so the selection found before
        // this call must not be relied on after the loop.
        QCoreApplication::processEvents();
    }
    // The events processed above may have changed the selection.
    selected = getSelected();
    if (!selected)
        return;
    // Through setScope rather than setScopeValue, so that the tile's type changes too.
    setScope(kForwardTypeKey, m_optionGroup->currentType());
    if (!moved.isEmpty()) {
        // The type was stored just above, and quad is left as the receiving quadrant has it;
        // everything else overwrites the quadrant's own options.
        for (const QScopeParam &param : moved)
            if (param.name != kForwardTypeKey && param.name != QLatin1String("quad"))
                setScopeValue(param.name, param.value, selected);
        // The panel still shows the options the quadrant had before the move, so it is loaded
        // again from the store.
        loadQuadrant(selected->column(), selected->row());
    }
    // Emitted last, when the store already holds the moved options, so a slot that reads them
    // finds the new values.
    emit showPicture(selected->column(), selected->row());
}

// ---- forwarding ---------------------------------------------------------

template <typename Signal, typename... Args>
void QScopeConfig::forward(const char *key, const QVariant &stored, Signal signal, Args... args)
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    // A null key means the value is passed on without being stored, as for the unstored view
    // switches.
    if (key)
        setScope(QString::fromLatin1(key), stored);
    // Stored first, emitted second. The two forms may differ: trackQuality(5) stores storedWord(5)
    // but emits the plain 5 after column and row.
    emit(this->*signal)(tile->column(), tile->row(), args...);
}

// Asks the store rather than the panel, so the answer does not depend on which type the panel has
// selected at the moment.
bool QScopeConfig::showsPicture(const QScopeWidget *tile) const
{
    return tile && optionInt(scopeValue(kForwardTypeKey, tile->column(), tile->row())) == QControlGroup::Picture;
}

void QScopeConfig::forwardView(const char *key, bool on, void (QScopeConfig::*signal)(int, int, bool))
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    // Stored before the picture test, so a switch changed on a quadrant of another type is still
    // kept for it, though nothing is emitted.
    setScope(QString::fromLatin1(key), on);
    if (showsPicture(tile))
        emit(this->*signal)(tile->column(), tile->row(), on);
}

// Shared body of the type slots: select in the panel, store what the panel then reports as its
// type, and emit the show signal. Without a selected quadrant only the panel changes.
template <typename Signal>
void QScopeConfig::selectType(int type, Signal signal)
{
    m_optionGroup->setSelected(QControlGroup::Control(type), true);
    ensurePicture();
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    // The type is read back from the panel instead of using the argument, so store and panel
    // cannot disagree.
    setScope(kForwardTypeKey, m_optionGroup->currentType());
    emit(this->*signal)(tile->column(), tile->row());
}

using S = QScopeConfig;
using BoolSignal = void (S::*)(int, int, bool);
using IntSignal = void (S::*)(int, int, int);
using DwordSignal = void (S::*)(int, int, DWORD);
using ShowSignal = void (S::*)(int, int);

// Slot and signal share a name and differ only in parameters. The cast picks the signal; without
// it the template could not deduce which overload is meant.
#define VIREMO_BOOL(slot, key) \
    void S::slot(bool on) { forward(key, on, BoolSignal(&S::slot), on); }
// The stored word is unsigned while the signal keeps the sign: -1 goes to storedWord as 4294967295
// and is emitted as -1.
#define VIREMO_INT(slot, key) \
    void S::slot(int value) { forward(key, storedWord(uint32_t(value)), IntSignal(&S::slot), value); }

// Slot and signal are separate columns here because their names may differ, unlike in the macros
// above.
#define VIREMO_VIEW(slot, signal, key, ...) \
    void S::slot(bool on) { forwardView(key, on, BoolSignal(&S::signal)); }
VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
// A switch that is never stored is forwarded alone.
#define VIREMO_VIEW(slot, signal, ...) \
    void S::slot(bool on) { forward(nullptr, on, BoolSignal(&S::signal), on); }
VIREMO_UNSTORED_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
// Rows of config Own have slots of their own below, which take their key
// from here (OwnKey::slot).
#define VIREMO_CONFIG_Forward(slot, key) VIREMO_BOOL(slot, key)
#define VIREMO_CONFIG_Own(slot, key) \
    namespace OwnKey { \
    constexpr const char *slot = key; \
    }
#define VIREMO_OPTION(slot, key, label, control, kind, bits, types, quiet, menus, http, on, preset, config, ...) \
    VIREMO_CONFIG_##config(slot, key)
VIREMO_ALL_OPTIONS(VIREMO_OPTION)
#undef VIREMO_OPTION
#undef VIREMO_CONFIG_Own
#undef VIREMO_CONFIG_Forward
#define VIREMO_MEMBER(slot, key, ...) VIREMO_BOOL(slot, key)
VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_SLOT(slot, key, ...) VIREMO_BOOL(slot, key)
VIREMO_SLOT_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT

VIREMO_INT(trackIntensity, "intensity")
VIREMO_INT(trackQuality, "quality")
VIREMO_INT(trackGratBrightness, "gratBrightness")
#define VIREMO_TYPE(slot, key, ...) VIREMO_INT(slot, key)
VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
#define VIREMO_TARGET(slot, key, ...) VIREMO_INT(slot, key)
VIREMO_TARGET_OPTIONS(VIREMO_TARGET)
#undef VIREMO_TARGET
// Fields of config Own have slots of their own below (OwnKey::slot).
#define VIREMO_VALUE_Field(slot, key) VIREMO_INT(slot, key)
#define VIREMO_VALUE_AudioPair(slot, key) VIREMO_INT(slot, key)
#define VIREMO_VALUE_DwordField(slot, key) \
    void S::slot(DWORD value) { forward(key, storedWord(uint32_t(value)), DwordSignal(&S::slot), value); }
#define VIREMO_CONFIG_Forward(slot, key, kind) VIREMO_VALUE_##kind(slot, key)
#define VIREMO_CONFIG_Own(slot, key, kind) \
    namespace OwnKey { \
    constexpr const char *slot = key; \
    }
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, ...) \
    VIREMO_CONFIG_##config(slot, key, kind)
VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#undef VIREMO_CONFIG_Own
#undef VIREMO_CONFIG_Forward
#undef VIREMO_VALUE_DwordField
#undef VIREMO_VALUE_AudioPair
#undef VIREMO_VALUE_Field

#undef VIREMO_BOOL
#undef VIREMO_INT

void S::toggleZoom(float zoom)
{
    // The float is stored as it is, not packed by storedWord, which matches getInitialValueFloat
    // reading it back with toFloat.
    forward("zoomlevel", zoom, static_cast<void (S::*)(int, int, float)>(&S::toggleZoom), zoom);
}

void S::toggleSyncCaptureValue(float distance)
{
    forward("synccapturevalue", distance,
            static_cast<void (S::*)(int, int, float)>(&S::toggleSyncCaptureValue), distance);
}

void S::toggleSyncSrcClock(QString host)
{
    forward("syncsrcclock", host, static_cast<void (S::*)(int, int, QString)>(&S::toggleSyncSrcClock),
            host);
}

// The marks' drop-down stores its one value and shows one of the two marks.
#define VIREMO_MARKS(slot, key, ...) \
    void S::slot(bool on) \
    { \
        QScopeWidget *tile = getSelected(); \
        if (!tile) \
            return; \
        setScope(QStringLiteral(key), on); \
        emit toggleMarks100(tile->column(), tile->row(), on); \
        emit toggleMarks75(tile->column(), tile->row(), !on); \
    }
// Checked emits marks 100 on and marks 75 off, unchecked the reverse, so both signals go out on
// each change and the two marks are never on together.
VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS

// The audio meters' scale and transience alert belong to the Audio Meters type.
void S::toggleAudMeterTScale(int value)
{
    // Tested before forward, so for a quadrant with another title the value is neither stored nor
    // emitted.
    QScopeWidget *tile = getSelected();
    if (!tile || tile->title() != kAudioMetersTitle)
        return;
    forward(OwnKey::toggleAudMeterTScale, storedWord(uint32_t(value)), IntSignal(&S::toggleAudMeterTScale), value);
}

void S::toggleAudMeterTTrans(bool on)
{
    QScopeWidget *tile = getSelected();
    if (!tile || tile->title() != kAudioMetersTitle)
        return;
    // Stored as the word 1 or 0 rather than as a bool, unlike the plain switches, while the signal
    // still carries the bool.
    forward(OwnKey::toggleAudMeterTTrans, storedWord(on ? 1 : 0), BoolSignal(&S::toggleAudMeterTTrans), on);
}

// The option panel reports 0 for the pattern of a quadrant of another type,
// as its list follows the quadrants loaded into it: that is no choice of
// pattern, and stored it would leave the quadrant no pattern for A/V Sync.
void S::toggleSyncPattern(DWORD value)
{
    // This is the panel's type, not the stored one, so the panel has to be switched to A/V Sync
    // before a pattern is accepted.
    if (m_optionGroup->currentType() != QControlGroup::AVSync)
        return;
    forward(OwnKey::toggleSyncPattern, storedWord(uint32_t(value)), DwordSignal(&S::toggleSyncPattern), value);
}

void S::toggleSyncPos(int x, int y)
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    // One position fills two keys, which forward cannot do. Both are stored before the single
    // signal, so a slot reading the store never sees a new x with an old y.
    setScope(QStringLiteral("syncposx"), storedWord(uint32_t(x)));
    setScope(QStringLiteral("syncposy"), storedWord(uint32_t(y)));
    emit toggleSyncPos(tile->column(), tile->row(), x, y);
}

void S::toggleParade(bool on)
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    // The common key is written for every type; a type listed in VIREMO_PARADE_KEYS gets the value
    // under its own key as well.
    setScope(QLatin1String(OwnKey::toggleParade), on);
    const int type = m_optionGroup->currentType();
#define VIREMO_PARADE(paradeType, key) \
    if (type == paradeType) \
        setScope(QStringLiteral(key), on);
    // Expands to one if per row, so a type with several rows would have each of its keys written,
    // and an unlisted type none.
    VIREMO_PARADE_KEYS(VIREMO_PARADE)
#undef VIREMO_PARADE
    emit toggleParade(tile->column(), tile->row(), on);
}

// Invert and Black exclude each other: checking one unchecks the other box,
// whose own toggled signal stores and forwards its change.
void S::toggleChromaticityInvert(bool on)
{
    // With Black checked, checking Invert stores and emits Invert on, then unchecks Black, whose
    // slot stores and emits Black off. That call has on false, so it does not come back here.
    forward(OwnKey::toggleChromaticityInvert, on, BoolSignal(&S::toggleChromaticityInvert), on);
    const QString black = QLatin1String(OwnKey::toggleChromaticityBlack);
    // Without a selected quadrant nothing was stored above, so the other box is left alone too.
    if (on && getSelected() && m_optionGroup->toggleValue(black))
        m_optionGroup->setToggleValue(black, false);
}

void S::toggleChromaticityBlack(bool on)
{
    forward(OwnKey::toggleChromaticityBlack, on, BoolSignal(&S::toggleChromaticityBlack), on);
    const QString invert = QLatin1String(OwnKey::toggleChromaticityInvert);
    if (on && getSelected() && m_optionGroup->toggleValue(invert))
        m_optionGroup->setToggleValue(invert, false);
}

// Addresses a panel by its number instead of column and row, and stores nothing, so the value is
// not there when the quadrant is loaded again.
void S::toggleUpdateAVHal(bool on)
{
    QScopeWidget *tile = getSelected();
    if (!tile)
        return;
    int panel = -1;
    // Called only for the panel index it writes; the returned list is dropped. A negative index
    // means there is no panel to address, and nothing is emitted.
    scopeParams(tile->column(), tile->row(), &panel);
    if (panel >= 0)
        emit toggleUpdateAVHal(panel, on);
}

// ---- scope types --------------------------------------------------------

#define VIREMO_TYPE(slot, type) \
    void S::slot() \
    { \
        if (getSelected()) \
            for (const auto &preset : QuadrantStore::typePresets(type)) \
                setScope(preset.first, preset.second); \
        selectType(type, ShowSignal(&S::slot)); \
    }

// The scope-type table's rows whose Scope Config slot selects the type; the
// others have a body of their own (Picture) or none.
#define VIREMO_TYPE_Selects(slot, type) VIREMO_TYPE(slot, scopetype::type)
// Expands to nothing, because showPicture is written out above and a second definition would not
// compile.
#define VIREMO_TYPE_Own(slot, type)
#define VIREMO_TYPE_None(slot, type)
// The config column is pasted into the macro name, so a new word in that column needs a
// VIREMO_TYPE_ macro of its own here or the expansion fails to compile.
#define VIREMO_ROW(control, type, drawn, code, slot, http, label, key, otherKey, keyShows, config, ...) \
    VIREMO_TYPE_##config(slot, control)
// Each generated slot writes its type's presets before selectType, so they are in the store when
// the show signal goes out. Without a selected quadrant the presets are skipped.
VIREMO_SCOPE_TYPES(VIREMO_ROW)
#undef VIREMO_ROW
#undef VIREMO_TYPE_None
#undef VIREMO_TYPE_Own
#undef VIREMO_TYPE_Selects
#undef VIREMO_TYPE
