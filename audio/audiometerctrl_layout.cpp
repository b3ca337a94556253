// Layout of the audio meter panel: where the scales, bars, pair buttons and
// fixed controls go, and the display (level or loudness) the scales choose.
#include "audiometerctrl.h"

#include "appfont.h"
#include "dim.h"
#include "fontbutton.h"
#include "lineselectedit.h"
#include "meterctrl.h"

#include <QComboBox>

namespace {

// Pairs a visible label with the number stored as its item data. The label is converted as
// Latin-1, so it must stay within that character set.
struct ListEntry {
    const char *text;
    unsigned data;
};

const ListEntry kLoudnessModes[] = {{"Momentary", 1}, {"Short term", 2}, {"Integrated", 3}};
const ListEntry kSurroundLayouts[] = {
    {"Stereo", 0},
    {"5.1 surround normal", 1},
    {"5.1 surround dolby", 2},
    {"5.1 surround DTS", 3},
    {"7.1 surround normal", 20},
    {"7.1 surround dolby", 21},
    {"9.1 surround normal", 40},
    {"9.1 surround dolby", 41},
};
const ListEntry kPeakModes[] = {{"Normal", 0},
                                {"Hold Peak 4 sec", 1},
                                {"Hold RMS 4 sec", 2},
                                {"Hold Peak Infinite", 3},
                                {"Hold RMS Infinite", 4}};

// Placeholders are numbered by the order in which comboStyle() supplies them, not by their
// position: font size and family come first as %1 and %2, although they stand last in the text.
const char *const kComboTemplate = "color: rgb(%3, %3, %3);\n"
                                   "background-color: rgb(%4, %4, %4);\n"
                                   "alternate-background-color: rgb(%5, %5, %5);\n"
                                   "selection-color: rgb(%6, %6, %6);\n"
                                   "selection-background-color: rgb(%7, %7, %7);\n"
                                   "border: 1px solid rgb(%8, %8, %8);\n"
                                   "font: %1pt \"%2\";";

// Both corners are inclusive, so a box from 336 to 365 is 30 pixels high.
QRect box(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

template <size_t N>
void fill(QComboBox *list, const ListEntry (&entries)[N])
{
    for (const ListEntry &e : entries)
        list->addItem(QString::fromLatin1(e.text), e.data);
}

} // namespace

QRect QAudioMeterCtrl::rcMeter(int column, int row) const
{
    return meters::rcMeter(column, row, width(), height());
}

// Arranges the panel from the channel count, the mode of the scales and the current size. It
// returns until both scales exist, because their mode decides which controls show.
void QAudioMeterCtrl::reposition()
{
    if (!m_scaleA || !m_scaleB)
        return;
    // The scales go first: their reposition() rereads the scale setting, and getLoudnessMode()
    // below reports the outcome.
    m_scaleA->reposition();
    m_scaleB->reposition();
    const int count = int(m_channels);
    const bool twoRows = count > 8;
    m_loudnessDisplay = m_scaleA->getLoudnessMode() && m_scaleB->getLoudnessMode();
    update();
    for (int j = 0; j < kBuiltPairButtons; ++j) {
        // Button j belongs to bars 2j and 2j + 1, so six channels give three buttons, and the last
        // bar of an odd count gets none.
        const bool shown = !m_loudnessDisplay && j < count / 2 && (twoRows || j < 4);
        m_pairButtons[size_t(j)]->setVisible(shown);
    }
    for (int i = 0; i < kBuiltBars; ++i)
        m_bars[size_t(i)]->setVisible(i < count);
    m_config->setVisible(m_loudnessDisplay);
    m_holdButton->setVisible(m_loudnessDisplay);
    m_loudnessMode->setVisible(false);
    m_surround->setVisible(false);
    m_peakMode->setVisible(!m_loudnessDisplay);

    m_scaleA->setGeometry(rcMeter(-1, twoRows ? 1 : 0));
    m_scaleB->setGeometry(rcMeter(-1, -1));
    m_scaleB->setVisible(twoRows);
    for (int i = 0; i < kBuiltBars; ++i) {
        // Up to eight bars share row 0. With more, bars 0 to 7 take row 1 and the rest row -1, so
        // bar 10 lands in column 2 of row -1.
        const int row = !twoRows ? 0 : i < 8 ? 1 : -1;
        m_bars[size_t(i)]->setGeometry(rcMeter(i % 8, row));
    }
    for (int j = 0; j < kBuiltPairButtons; ++j) {
        // Reads the geometry the loop above has just given the bars, so it must run after it. A
        // bar with left 100 and width 20 gets a button from 110 to 132.
        const QRect bar = m_bars[size_t(2 * j)]->geometry();
        const int x = bar.left(), y = bar.bottom(), w = bar.width();
        m_pairButtons[size_t(j)]->setGeometry(box(x + w / 2, y + 2, x + w / 2 + w + 2, y + w + 1));
    }
}

void QAudioMeterCtrl::resizeEvent(QResizeEvent *)
{
    reposition();
    const int w = width();
    // At a width of 326, third is 100 and t, an inclusive right edge, is 104: the three buttons of
    // the upper row span 5 to 104, 112 to 211 and 219 to 318.
    const int third = (w - 26) / 3;
    const int t = third + 4;
    m_resetLoudness->setGeometry(box(5, 336, t, 365));
    m_resetLight->setGeometry(box(5, 371, t, 400));
    m_loudnessMode->setGeometry(box(80, 336, 184, 365));
    const int holdLeft = m_resetLoudness->geometry().right() + 8;
    m_holdButton->setGeometry(box(holdLeft, 336, holdLeft + third - 1, 365));
    const int configLeft = m_holdButton->geometry().right() + 8;
    m_config->setGeometry(box(configLeft, 336, configLeft + third - 1, 365));
    m_surround->setGeometry(box(7, 371, 186, 400));
    m_surround->hide();
    m_peakMode->setGeometry(box(80, 336, 184, 365));
    m_freeze->setGeometry(box(5, 411, t, 440));
    m_type->setGeometry(box(t + 4, 411, 2 * t + 9, 440));
    m_lineSel->setGeometry(box(5, 447, t + 10, 476));
    m_lineEdit->setGeometry(box(90, 447, t + w - 90, 476));
    reposition();
    fillLists();
}

// Each list is filled once; filling makes its first entry current, which
// sends the loudness mode and the surround layout and sets the peak mode.
void QAudioMeterCtrl::fillLists()
{
    if (m_listsFilled)
        return;
    // Set before filling, so a nested call made while a first entry becomes current returns at
    // once instead of adding the entries twice.
    m_listsFilled = true;
    fill(m_loudnessMode, kLoudnessModes);
    fill(m_surround, kSurroundLayouts);
    fill(m_peakMode, kPeakModes);
}

void QAudioMeterCtrl::AddItemData(QComboBox *list, const QString &text, unsigned int data, bool select)
{
    list->addItem(text, data);
    // Selection goes by data, so if an earlier entry carries the same number, that one becomes
    // current.
    if (select)
        list->setCurrentIndex(list->findData(data));
}

void QAudioMeterCtrl::initCombo(QComboBox **place, int fontSize, bool)
{
    auto *list = new QComboBox(this);
    list->setEditable(false);
    list->setStyleSheet(comboStyle(fontSize));
    *place = list;
}

QString QAudioMeterCtrl::comboStyle(int fontSize) const
{
    // Dimming is worked into the colours as the string is built, so a new dim value needs a new
    // string. At 51, x is 0.8: the text grey drops from 255 to 204 and the background from 84 to
    // 67.
    const int dim = getDim();
    const float x = 1.0f - float(dim) / 255.0f;
    return QString::fromLatin1(kComboTemplate)
        .arg(validateFontSize(fontSize))
        .arg(QStringLiteral("Times New Roman"))
        .arg(255 - dim)
        .arg(int(84 * x))
        .arg(int(59 * x))
        .arg(0)
        .arg(int(171 * x))
        .arg(int(119 * x));
}
