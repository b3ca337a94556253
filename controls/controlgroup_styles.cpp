// The panel's style sheets and their refresh for a new dim level.
#include "controlgroup.h"

#include "panelstyles.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using CG = QControlGroup;

// The option boxes restyled by a dim change, in this order.
const CG::Check kDimmedChecks[] = {
    CG::ChkGraticule, CG::ChkActionSafe, CG::ChkTitleSafe, CG::ChkGraphicSafe, CG::ChkPictureFrame,
    CG::ChkActiveRegion, CG::ChkLockPanZoom, CG::ChkMarks100, CG::ChkMarks75, CG::ChkAngleMarker,
    CG::ChkSkinTone, CG::ChkLumaStick, CG::ChkConnect, CG::ChkTri601, CG::ChkTri709, CG::ChkTri2020,
    CG::ChkTriP3, CG::ChkAcesAp0, CG::ChkAcesAp1, CG::ChkArriWideGamut3, CG::ChkBmdWideGamut5,
    CG::ChkDavinciWideGamut, CG::ChkCanonCinemaGamut, CG::ChkVGamut, CG::ChkRedWideGamutRgb, CG::ChkSGamut,
    CG::ChkProPhotoRgb, CG::ChkAdobeRgb, CG::ChkInvert, CG::ChkBlack, CG::ChkShowParade, CG::ChkScopeWhite,
    CG::ChkOnlyLuma, CG::ChkFullScale, CG::ChkColor, CG::ChkLowPass, CG::ChkOverlay, CG::ChkLightSpectra,
    CG::ChkOverlap, CG::ChkTransient, CG::ChkST2084,
};

// The drop-downs restyled by a dim change.
const CG::DropDown kDimmedDropDowns[] = {
    CG::DdHistoType, CG::DdScaleType, CG::DdHighLow, CG::DdSurroundDisplay, CG::DdSurroundConfig,
    CG::DdSurroundOffset, CG::DdMeterScale,
};

} // namespace

// Builds the sheet as a string from the current m_styleFontSize and applies nothing itself. A
// combo styled earlier keeps its old font size until a caller sets a fresh string on it.
QString QControlGroup::comboStyle(int minListWidth)
{
    return panelstyles::combo(minListWidth, m_styleFontSize);
}

QString QControlGroup::lineeditStyle(int minListWidth)
{
    return panelstyles::lineEdit(minListWidth, m_styleFontSize);
}

// Replaces the sheets of the controls in the two lists above and skips null slots. A control
// outside the lists, such as DdSpecWindow, keeps its sheet, so a new one that must follow the dim
// level has to be added there.
void QControlGroup::updateDimness()
{
    const QString labels = panelstyles::checkLabel();
    for (Check id : kDimmedChecks)
        if (QCheckBox *box = m_checks[id])
            box->setStyleSheet(labels);
    // The width of 0 goes to every drop-down in the list, and setStyleSheet replaces the whole
    // sheet, so a list width set through an earlier sheet is lost here.
    const QString combos = comboStyle(0);
    for (DropDown id : kDimmedDropDowns)
        if (QComboBox *combo = m_dropDowns[id])
            combo->setStyleSheet(combos);
    // The zoom group restyles its own contents.
    if (QRadioGroup *zoom = m_groups[GrpZoom])
        zoom->updateDimness();
}
