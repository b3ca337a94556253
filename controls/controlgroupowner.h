#pragma once
#include <QString>

// What the option panel needs of a window that keeps stored options per
// quadrant (the scope configuration window). When the panel reloads a scope
// type it reads the stored values through the four typed readers and hands
// some of them back through the option slots below, so the store, the panel
// and the display agree. A selector-button click first resets the quadrant
// (setToDefaultValues). A window that does not implement this interface
// (the main window, whose panel stays hidden) is never read or called by the
// reload. All calls come on the GUI thread; the implementer declares the
// option functions as slots, since the panel's check boxes also reach them
// through their toggled(bool) signals.
class QControlGroupOwner
{
public:
    virtual ~QControlGroupOwner() = default;

    virtual bool getInitialValueBool(QString key) = 0;
    virtual int getIntialValueInt(QString key) = 0;
    virtual float getInitialValueFloat(QString key) = 0;
    virtual QString getInitialValueString(QString key) = 0;

    virtual void setToDefaultValues() = 0;

    virtual void toggleGraticule(bool on) = 0;
    virtual void toggle8BitProcessing(bool on) = 0;
    virtual void toggleActiveRegion(bool on) = 0;
    virtual void toggleGraphicSafe(bool on) = 0;
    virtual void togglePictureFrame(bool on) = 0;
    virtual void toggleActionSafe(bool on) = 0;
    virtual void toggleTitleSafe(bool on) = 0;
    virtual void toggleFullScale(bool on) = 0;
    virtual void toggleColor(bool on) = 0;
    virtual void toggleLowpass(bool on) = 0;
    virtual void toggleHsv(bool on) = 0;
    virtual void toggleSpectra(bool on) = 0;
    virtual void toggleOverlap(bool on) = 0;
    virtual void toggleOnlyLuma(bool on) = 0;
    virtual void toggleParade(bool on) = 0;
    virtual void toggleRgbHistogram(bool on) = 0;
    virtual void toggleTri601(bool on) = 0;
    virtual void toggleTri709(bool on) = 0;
    virtual void toggleTri2020(bool on) = 0;
    virtual void toggleTriP3(bool on) = 0;
    virtual void toggleTriACESAP0(bool on) = 0;
    virtual void toggleTriACESAP1(bool on) = 0;
    virtual void toggleTriARRIWIDEGAMUT3(bool on) = 0;
    virtual void toggleTriBMDWIDEGAMUT5(bool on) = 0;
    virtual void toggleTriDAVINCIWIDEGAMUT(bool on) = 0;
    virtual void toggleTriCANONCINEMAGAMUT(bool on) = 0;
    virtual void toggleTriVGAMUT(bool on) = 0;
    virtual void toggleTriREDWIDEGAMUTRGB(bool on) = 0;
    virtual void toggleTriSGAMUT(bool on) = 0;
    virtual void toggleTriPROPHOTORGB(bool on) = 0;
    virtual void toggleTriADOBERGB(bool on) = 0;
    virtual void toggleChromaticityInvert(bool on) = 0;
    virtual void toggleChromaticityBlack(bool on) = 0;
    virtual void toggleMarks100(bool on) = 0;
    virtual void toggleMarks75(bool on) = 0;
    virtual void toggleAngleMarker(bool on) = 0;
    virtual void toggleSkinTone(bool on) = 0;
    virtual void toggleLines(bool on) = 0;
};
