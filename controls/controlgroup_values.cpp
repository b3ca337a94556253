// Option values by key. A key matches a row when the row's word occurs in
// it (case-sensitive); every matching row acts, in table order. Controls
// change through their ordinary setters, so their own signals still fire.
#include "controlgroup.h"

#include "optioncatalogue.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace {

using CG = QControlGroup;

const float kZoomMin = 0.25f;
const float kZoomMax = 10.0f;
const char *const kCustomZoom = "Custom";

enum class Target { Box, Radio, GroupButton, Marks, PositionType };

struct ToggleRow {
    const char *word;
    Target target;
    int id;
    const char *button = nullptr; // group buttons
    bool equal = false;           // the whole key must be the word
};

const ToggleRow kToggleRows[] = {
#define VIREMO_BOX(slot, key, label, control, ...) {key, Target::Box, CG::control},
#define VIREMO_VIEW(slot, signal, key, label, control, ...) {key, Target::Box, CG::control},
    VIREMO_VIEW_SWITCHES(VIREMO_VIEW)
    VIREMO_GRATICULE_OPTION(VIREMO_BOX)
    VIREMO_VECTOR_OPTIONS(VIREMO_BOX)
    VIREMO_CHROMATICITY_OPTIONS(VIREMO_BOX)
    VIREMO_SHARED_OPTIONS(VIREMO_BOX)
    VIREMO_OWN_BOX_OPTIONS(VIREMO_BOX)
#undef VIREMO_VIEW
#undef VIREMO_BOX
    // A radio group's member matches its whole key alone: "lissajous" begins
    // "lissajousxy" and "amplog" ends "audspecamplog".
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, ...) \
    {key, (button) ? Target::GroupButton : Target::Radio, CG::control, button, true},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
    {"showcurve", Target::Box, CG::ChkShowCurve},
#define VIREMO_MARKS(slot, key, control, ...) {key, Target::Marks, CG::control},
    VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
    {"syncposprc", Target::PositionType, CG::GrpSyncPosType},
};

struct DropDownRow {
    const char *word;
    int id;                                  // drop-down, or an edit for the positions
    void (QControlGroup::*after)(int) = nullptr; // run with the new index after a match
    bool positionEdit = false;
};

// The drop-downs whose new value also changes the panel: the surround
// display shows its own offsets, the meter scale its own graticule.
using AfterChange = void (QControlGroup::*)(int);
AfterChange afterChange(CG::DropDown id)
{
    switch (id) {
    case CG::DdSurroundDisplay: return &QControlGroup::onAudMeterVTypeChanged;
    case CG::DdMeterScale: return &QControlGroup::onAudMeterTScaleChanged;
    default: return nullptr;
    }
}

const DropDownRow kDropDownRows[] = {
    // The fields the option panel shows a stored value of.
#define VIREMO_DROPDOWN_Pushed(key, control) {key, CG::control, afterChange(CG::control)},
#define VIREMO_DROPDOWN_Reloaded VIREMO_DROPDOWN_Pushed
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, ...) \
    VIREMO_DROPDOWN_##load(key, control)
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#undef VIREMO_DROPDOWN_Reloaded
#undef VIREMO_DROPDOWN_Pushed
#define VIREMO_TYPE(slot, key, control, ...) {key, CG::control},
    VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
    {"syncposx", CG::EdPosX, nullptr, true},
    {"syncposy", CG::EdPosY, nullptr, true},
};

bool matches(const QString &key, const char *word, bool equal)
{
    const QLatin1String w(word);
    return equal ? key == w : key.contains(w);
}

// Index of the entry whose data is the value as a 32-bit word: the first
// or the last such entry; -1 when none carries it.
int findWord(const QComboBox *combo, int value, bool lastMatch)
{
    int found = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (uint32_t(combo->itemData(i).toLongLong()) != uint32_t(value))
            continue;
        found = i;
        if (!lastMatch)
            break;
    }
    return found;
}

} // namespace

void QControlGroup::selectDropDownData(DropDown id, int value, bool lastMatch)
{
    if (QComboBox *combo = m_dropDowns[id])
        combo->setCurrentIndex(findWord(combo, value, lastMatch));
}

void QControlGroup::setToggleValue(QString key, bool state)
{
    for (const ToggleRow &row : kToggleRows) {
        if (!matches(key, row.word, row.equal))
            continue;
        switch (row.target) {
        case Target::Box:
            if (QCheckBox *box = m_checks[row.id])
                box->setChecked(state);
            break;
        case Target::Radio:
            if (QRadioButton *radio = m_radios[row.id])
                radio->setChecked(state);
            break;
        case Target::GroupButton:
            if (QRadioGroup *group = m_groups[row.id])
                group->setButtonState(QString::fromLatin1(row.button), state);
            break;
        case Target::Marks:
            if (QComboBox *marks = m_dropDowns[row.id])
                marks->setCurrentIndex(state ? 0 : 1);
            break;
        case Target::PositionType:
            if (QRadioGroup *group = m_groups[GrpSyncPosType])
                group->setButtonState(state ? QStringLiteral("Percent") : QStringLiteral("Absolute"), true);
            break;
        }
    }
}

void QControlGroup::setDropDownValue(QString key, int value)
{
    for (const DropDownRow &row : kDropDownRows) {
        if (!matches(key, row.word, false))
            continue;
        if (row.positionEdit) {
            if (QLineEdit *edit = m_edits[row.id])
                edit->setText(QString::number(value));
            continue;
        }
        QComboBox *combo = m_dropDowns[row.id];
        if (!combo)
            continue;
        // The last entry carrying the value wins; none leaves the current one.
        const int index = findWord(combo, value, true);
        if (index < 0)
            continue;
        combo->setCurrentIndex(index);
        if (row.after)
            (this->*row.after)(index);
    }
}

void QControlGroup::setFloatValue(QString key, float value)
{
    if (key.contains(QLatin1String("synccapturevalue")) && m_edits[EdCaptureDistance])
        m_edits[EdCaptureDistance]->setText(QString::number(double(value), 'g', 6));
}

void QControlGroup::setStringValue(QString key, QString text)
{
    if (key.contains(QLatin1String("syncsrcclock")) && m_edits[EdClockSource])
        m_edits[EdClockSource]->setText(text);
}

bool QControlGroup::toggleValue(QString key)
{
    if (key.contains(QLatin1String("invertchromacity")))
        return m_checks[ChkInvert] && m_checks[ChkInvert]->isChecked();
    if (key.contains(QLatin1String("blackchromacity")))
        return m_checks[ChkBlack] && m_checks[ChkBlack]->isChecked();
    return false;
}

void QControlGroup::setZoomLevel(double zoom)
{
    // The zoom buttons keep no selection, so the Custom field is where the
    // zoom in force shows: x1 and x2 too.
    if (QRadioGroup *group = m_groups[GrpZoom])
        group->setInputValue(QString::fromLatin1(kCustomZoom), zoom);
}

void QControlGroup::customZoom()
{
    QRadioGroup *group = m_groups[GrpZoom];
    if (!m_built || !group)
        return;
    bool ok = false;
    float zoom = group->getInput(QString::fromLatin1(kCustomZoom)).toString().toFloat(&ok);
    if (!ok || !std::isfinite(zoom))
        zoom = 0.0f;
    if (zoom < kZoomMin) {
        zoom = kZoomMin;
        group->setInputValue(QString::fromLatin1(kCustomZoom), double(zoom));
    } else if (zoom > kZoomMax) {
        zoom = kZoomMax;
        group->setInputValue(QString::fromLatin1(kCustomZoom), double(zoom));
    }
    emit toggleZoom(zoom);
}

void QControlGroup::onToggleZoomCustom()
{
    customZoom();
}

void QControlGroup::onEditZoomCustom()
{
    customZoom();
}
