/*
 * Turns the calls a panel makes into text entries and answers its reads from a map the test fills.
 * Slots hand their name and argument to CallLog::add(), which appends one string per call, and
 * valuesOf() later picks the arguments of one slot out again. Two slots do more than log:
 * toggleUpdateAVHal() can run a hook of the test, and toggleActionSafe() writes its state back
 * into the map.
 */
#include "panelowner.h"

void CallLog::add(const char *name, const QVariant &value)
{
    QString call = QString::fromLatin1(name);
    // An invalid QVariant stands for a call without argument and leaves the bare name. The others
    // get "=" and the value: true gives "toggleHsv=true", 70 gives "trackQuality=70".
    if (value.isValid())
        call += QLatin1Char('=') + (value.type() == QVariant::Bool ? QString(value.toBool() ? "true" : "false")
                                                                 : value.toString());
    calls.append(call);
}

// The "=" belongs to the prefix, so "toggleLissajous" does not also pick up
// "toggleLissajousxy=true". Calls logged without a value have no "=" and are skipped; the order of
// the calls is kept.
QStringList CallLog::valuesOf(const QString &name) const
{
    QStringList values;
    const QString prefix = name + QLatin1Char('=');
    for (const QString &call : calls)
        if (call.startsWith(prefix))
            values.append(call.mid(prefix.size()));
    return values;
}

TestOwner::TestOwner() = default;

// A key the test did not store yields an invalid QVariant, which these readers convert to false,
// 0, 0.0 and an empty string.
bool TestOwner::getInitialValueBool(QString key) { return value(key).toBool(); }
int TestOwner::getIntialValueInt(QString key) { return value(key).toInt(); }
float TestOwner::getInitialValueFloat(QString key) { return value(key).toFloat(); }
QString TestOwner::getInitialValueString(QString key) { return value(key).toString(); }

void TestOwner::toggleUpdateAVHal(bool on)
{
    // Logged before the hook runs, so calls the hook causes come after this entry.
    log.add("toggleUpdateAVHal", on);
    if (!on && onHoldUpdates) {
        // Taken out and cleared before the call: the hook runs once, a toggleUpdateAVHal(false)
        // from inside it does not start it again, and it may set a new hook. The explicit nullptr
        // is needed because a moved-from std::function may still hold something.
        auto hook = std::move(onHoldUpdates);
        onHoldUpdates = nullptr;
        hook();
    }
}

void TestOwner::setToDefaultValues() { log.add("setToDefaultValues"); }
// The name is typed by hand and has to equal the slot's, as tests look entries up by it.
void TestOwner::toggleGraticule(bool on) { log.add("toggleGraticule", on); }
void TestOwner::toggle8BitProcessing(bool on) { log.add("toggle8BitProcessing", on); }
void TestOwner::toggleActiveRegion(bool on) { log.add("toggleActiveRegion", on); }
void TestOwner::toggleGraphicSafe(bool on) { log.add("toggleGraphicSafe", on); }
void TestOwner::togglePictureFrame(bool on) { log.add("togglePictureFrame", on); }
void TestOwner::toggleActionSafe(bool on)
{
    log.add("toggleActionSafe", on);
    stored[QStringLiteral("actionsafe")] = on; // as the window stores it
}
void TestOwner::toggleTitleSafe(bool on) { log.add("toggleTitleSafe", on); }
void TestOwner::toggleFullScale(bool on) { log.add("toggleFullScale", on); }
void TestOwner::toggleColor(bool on) { log.add("toggleColor", on); }
void TestOwner::toggleLowpass(bool on) { log.add("toggleLowpass", on); }
void TestOwner::toggleHsv(bool on) { log.add("toggleHsv", on); }
void TestOwner::toggleSpectra(bool on) { log.add("toggleSpectra", on); }
void TestOwner::toggleOverlap(bool on) { log.add("toggleOverlap", on); }
void TestOwner::toggleOnlyLuma(bool on) { log.add("toggleOnlyLuma", on); }
void TestOwner::toggleParade(bool on) { log.add("toggleParade", on); }
void TestOwner::toggleRgbHistogram(bool on) { log.add("toggleRgbHistogram", on); }
// No toggle switches another off here: toggleTri601(true) followed by toggleTri709(true) leaves
// two entries, and any exclusion must come from the caller.
void TestOwner::toggleTri601(bool on) { log.add("toggleTri601", on); }
void TestOwner::toggleTri709(bool on) { log.add("toggleTri709", on); }
void TestOwner::toggleTri2020(bool on) { log.add("toggleTri2020", on); }
void TestOwner::toggleTriP3(bool on) { log.add("toggleTriP3", on); }
void TestOwner::toggleTriACESAP0(bool on) { log.add("toggleTriACESAP0", on); }
void TestOwner::toggleTriACESAP1(bool on) { log.add("toggleTriACESAP1", on); }
void TestOwner::toggleTriARRIWIDEGAMUT3(bool on) { log.add("toggleTriARRIWIDEGAMUT3", on); }
void TestOwner::toggleTriBMDWIDEGAMUT5(bool on) { log.add("toggleTriBMDWIDEGAMUT5", on); }
void TestOwner::toggleTriDAVINCIWIDEGAMUT(bool on) { log.add("toggleTriDAVINCIWIDEGAMUT", on); }
void TestOwner::toggleTriCANONCINEMAGAMUT(bool on) { log.add("toggleTriCANONCINEMAGAMUT", on); }
void TestOwner::toggleTriVGAMUT(bool on) { log.add("toggleTriVGAMUT", on); }
void TestOwner::toggleTriREDWIDEGAMUTRGB(bool on) { log.add("toggleTriREDWIDEGAMUTRGB", on); }
void TestOwner::toggleTriSGAMUT(bool on) { log.add("toggleTriSGAMUT", on); }
void TestOwner::toggleTriPROPHOTORGB(bool on) { log.add("toggleTriPROPHOTORGB", on); }
void TestOwner::toggleTriADOBERGB(bool on) { log.add("toggleTriADOBERGB", on); }
void TestOwner::toggleChromaticityInvert(bool on) { log.add("toggleChromaticityInvert", on); }
void TestOwner::toggleChromaticityBlack(bool on) { log.add("toggleChromaticityBlack", on); }
void TestOwner::toggleMarks100(bool on) { log.add("toggleMarks100", on); }
void TestOwner::toggleMarks75(bool on) { log.add("toggleMarks75", on); }
void TestOwner::toggleAngleMarker(bool on) { log.add("toggleAngleMarker", on); }
void TestOwner::toggleSkinTone(bool on) { log.add("toggleSkinTone", on); }
void TestOwner::toggleLines(bool on) { log.add("toggleLines", on); }
