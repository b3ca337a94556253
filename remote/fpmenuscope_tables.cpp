// The settings menus of the front panel, one per scope type: title, labels
// (only their first 10 characters show), kinds and menu-value item ids.
#include "fpmenuscope.h"

#include "optioncatalogue.h"

#include <initializer_list>

namespace {

// The options' items come from the catalogue by store key.
enum MenuValueItem : uint32_t {
    // Each optionMenuItem call has to be a compile-time constant here, because an enumerator
    // accepts nothing else. The items written as plain numbers do not go through the catalogue,
    // and the assertion below does not look at them.
    MVI_FULL_SCALE = optionMenuItem("fullscale"),
    MVI_INTENSITY = 3,
    MVI_BRIGHTNESS = 5,
    MVI_ACTION_SAFE = optionMenuItem("actionsafe"),
    MVI_TITLE_SAFE = optionMenuItem("titlesafe"),
    MVI_PICTURE_FRAME = optionMenuItem("pictureframe"),
    MVI_GRAPHIC_SAFE = optionMenuItem("graphicsafe"),
    MVI_ACTIVE_REGION = optionMenuItem("activeregion"),
    MVI_GRATICULE = optionMenuItem("graticule"),
    MVI_MARKS100 = optionMenuItem("marks100"),
    MVI_MARKS75 = optionMenuItem("marks75"),
    MVI_ANGLE_MARKER = optionMenuItem("anglemarker"),
    MVI_SKIN_TONE = optionMenuItem("skintone"),
    MVI_SCALE_TYPE = optionMenuItem("mvscale"),
    MVI_PARADE = optionMenuItem("showparade"),
    MVI_SCOPE_WHITE = optionMenuItem("scopewhite"),
    MVI_ONLY_LUMA = optionMenuItem("onlyluma"),
    MVI_COLOR = optionMenuItem("color"),
    MVI_TRI_601 = optionMenuItem("triangle601"),
    MVI_TRI_ADOBE_RGB = optionMenuItem("triangle_ADOBERGB"),
    MVI_CHROMA_INVERT = optionMenuItem("invertchromacity"),
    MVI_CHROMA_BLACK = optionMenuItem("blackchromacity"),
    MVI_AUDVECTOR_TYPE = 1001,
    MVI_AUDHIST_LOG = 1002,
    MVI_AUDHIST_SCALE = 1003,
};
// A key the catalogue does not hold would give item 0.
constexpr bool allInCatalogue(std::initializer_list<uint32_t> items)
{
    // A single zero is enough to fail the whole list, and an empty list passes. The loop runs
    // inside the compiler, so a misspelled store key stops the build instead of producing a menu
    // line bound to item 0.
    for (const uint32_t item : items)
        if (item == 0)
            return false;
    return true;
}
// The list is kept by hand: a new enumerator taken from the catalogue has to be added here as
// well, or nothing checks it.
static_assert(allInCatalogue({MVI_FULL_SCALE, MVI_ACTION_SAFE, MVI_TITLE_SAFE, MVI_PICTURE_FRAME, MVI_GRAPHIC_SAFE,
                              MVI_ACTIVE_REGION, MVI_GRATICULE, MVI_MARKS100, MVI_MARKS75, MVI_ANGLE_MARKER,
                              MVI_SKIN_TONE, MVI_SCALE_TYPE, MVI_PARADE, MVI_SCOPE_WHITE, MVI_ONLY_LUMA, MVI_COLOR,
                              MVI_TRI_601, MVI_TRI_ADOBE_RGB, MVI_CHROMA_INVERT, MVI_CHROMA_BLACK}),
              "every option item is in the catalogue");

// The triangles in item order, one number each.
const char *const kTriangleLabels[] = {
    "Trngl 601 ", "Trngl 709 ", "Trngl 2020", "Trngl P3  ", "Trngl ACES AP0",
    "Trngl ACES AP1", "Trngl Arri Wide Gamut 3", "Trngl BMD Wide Gamut 5",
    "Trngl DaVinci Wide Gamut", "Trngl Canon Cinema Gamut", "Trngl V Gamut",
    "Trngl RED Wide Gamut RGB", "Trngl S-Gamut", "Trngl ProPhoto RGB", "Trngl Adobe RGB"};
// Only the number of labels is checked, not their order: 15 labels need the last item to be the
// first plus 14. If the catalogue's triangles are reordered, the labels above must be moved to
// match by hand.
static_assert(MVI_TRI_ADOBE_RGB - MVI_TRI_601 + 1 == sizeof kTriangleLabels / sizeof kTriangleLabels[0],
              "one label per triangle item");

// Pairs a panel's four-letter code with the member function that builds its settings menu. A
// member pointer needs an object, so buildSettings calls it on itself.
struct Builder {
    const char *code;
    void (CFPMenuScope::*build)();
};
// The codes must be spelled exactly as the caller's text, since the lookup compares whole strings
// and case. They are separate from the menu titles: "hist" builds a menu titled "histo".
const Builder kBuilders[] = {
    {"pict", &CFPMenuScope::addPictureScope},      {"vect", &CFPMenuScope::addVectorScope},
    {"wave", &CFPMenuScope::addWaveformScope},     {"wrgb", &CFPMenuScope::addWaveformRGBScope},
    {"hist", &CFPMenuScope::addHistogramScope},    {"gamu", &CFPMenuScope::addChromaticityScope},
    {"stat", &CFPMenuScope::addStatusScope},       {"avec", &CFPMenuScope::addAudioVectorScope},
    {"apha", &CFPMenuScope::addAudioPhaseScope},   {"ahis", &CFPMenuScope::addAudioHistogramScope},
    {"awav", &CFPMenuScope::addAudioWaveScope}};

} // namespace

// Searches the table from the top and runs the first builder whose code matches. For an unlisted
// code it returns false and leaves the settings menu as it was, so the caller must not take the
// existing menu for a new one.
bool CFPMenuScope::buildSettings(const QString &code)
{
    for (const Builder &builder : kBuilders)
        if (code == QLatin1String(builder.code)) {
            (this->*builder.build)();
            return true;
        }
    return false;
}

// Starts an empty menu for the panel at the current column and row. Every builder calls it first,
// because addSwitch, addNumber and addList use the menu pointer without checking it. The titles
// passed in are all five characters wide, blanks included.
void CFPMenuScope::newSettings(const char *title)
{
    // Frees the old menu before the new one is made. With the assignment alone, both would exist
    // for a moment, as make_unique finishes before the old object is released.
    m_settingsMenu.reset();
    m_settingsMenu = std::make_unique<CFPMenuItemArray>(QString::fromLatin1(title),
                                                        static_cast<int>(m_column),
                                                        static_cast<int>(m_row));
}

// Without a host the item gets a null callback: it can still be stepped and drawn, but its changes
// go nowhere and its state is never read.
void CFPMenuScope::addSwitch(uint32_t id, const char *label)
{
    m_settingsMenu->addMenuItem(
        CFPSettingItem(id, QString::fromLatin1(label), m_host ? m_host->boolCallback() : nullptr));
}

// The item keeps its value within 0 to 100 and moves in steps of 10, whatever range is given here.
void CFPMenuScope::addNumber(uint32_t id, const char *label, int range)
{
    m_settingsMenu->addMenuItem(CFPSettingItem(id, QString::fromLatin1(label), range,
                                               m_host ? m_host->intCallback() : nullptr));
}

// The value sent for a list is the index of the choice, so the order of the choices is part of the
// meaning: moving one changes what the callback receives. The first choice is 0.
void CFPMenuScope::addList(uint32_t id, const char *label, const QStringList &choices)
{
    m_settingsMenu->addMenuItem(CFPSettingItem(id, QString::fromLatin1(label), choices,
                                               m_host ? m_host->intCallback() : nullptr));
}

void CFPMenuScope::addPictureScope()
{
    newSettings("pict ");
    addSwitch(MVI_ACTION_SAFE, "Action    ");
    addSwitch(MVI_GRAPHIC_SAFE, "Graphic   ");
    addSwitch(MVI_PICTURE_FRAME, "Pict Frame");
    addSwitch(MVI_ACTIVE_REGION, "Active Rgn");
    addSwitch(MVI_TITLE_SAFE, "Title Safe");
}

// The label "Brightness" does more than name the line: CFPSettingItem compares it with its own
// constant and then starts the number at 0 instead of 41. Rewording the label in a builder would
// change that start value.
void CFPMenuScope::addVectorScope()
{
    newSettings("vect ");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addSwitch(MVI_MARKS100, "100% Marks");
    addSwitch(MVI_MARKS75, "75% Marks ");
    addSwitch(MVI_ANGLE_MARKER, "AngleMarkr");
    addSwitch(MVI_SKIN_TONE, "Skin Tone ");
    addSwitch(MVI_COLOR, "Color     ");
    addNumber(MVI_INTENSITY, "Intensity ");
    addNumber(MVI_BRIGHTNESS, "Brightness");
}

void CFPMenuScope::addWaveformScope()
{
    newSettings("wave ");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addSwitch(MVI_PARADE, "Show Prade");
    addSwitch(MVI_ONLY_LUMA, "Only Luma ");
    addSwitch(MVI_SCOPE_WHITE, "Scp Black ");
    // Shorter choices are padded on the left to seven characters, the width drawItem gives a
    // choice, so that "IRE" lines up at the right edge of the row. The histogram menu uses the
    // same item id with other choices: index 1 is "MV" here and "RGB" there, so a value only makes
    // sense together with its panel.
    addList(MVI_SCALE_TYPE, "Scale Type", {"DIGITAL", "     MV", "    IRE"});
    addNumber(MVI_INTENSITY, "Intensity ");
    addNumber(MVI_BRIGHTNESS, "Brightness", 0);
}

void CFPMenuScope::addWaveformRGBScope()
{
    newSettings("wrgb ");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addSwitch(MVI_PARADE, "Show Prade");
    addSwitch(MVI_FULL_SCALE, "Full Scale");
    addSwitch(MVI_SCOPE_WHITE, "Scp Black ");
    addNumber(MVI_INTENSITY, "Intensity ");
    addNumber(MVI_BRIGHTNESS, "Brightness");
}

void CFPMenuScope::addHistogramScope()
{
    newSettings("histo");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addList(MVI_SCALE_TYPE, "Scale Type", {"  YCbCr", "    RGB", "    HSV", "   Luma", "H/S Scp"});
}

void CFPMenuScope::addChromaticityScope()
{
    newSettings("gamut");
    addSwitch(MVI_GRATICULE, "Graticule ");
    // Ids are handed out by counting up from the first triangle, one per label: "Trngl 601 " gets
    // MVI_TRI_601 and "Trngl 2020", the third, gets MVI_TRI_601 + 2. This needs the triangle items
    // to be consecutive and in the order of the labels.
    uint32_t id = MVI_TRI_601;
    for (const char *label : kTriangleLabels)
        addSwitch(id++, label);
    addSwitch(MVI_CHROMA_INVERT, "Invert    ");
    addSwitch(MVI_CHROMA_BLACK, "Black     ");
}

void CFPMenuScope::addStatusScope()
{
    newSettings("stat ");
    addNumber(MVI_BRIGHTNESS, "Brightness");
}

void CFPMenuScope::addAudioVectorScope()
{
    newSettings("avect");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addList(MVI_AUDVECTOR_TYPE, "AVVec Type", {"LsaJsxy", "Lsajous", "  Polar"});
    addNumber(MVI_BRIGHTNESS, "Brightness");
}

void CFPMenuScope::addAudioPhaseScope()
{
    newSettings("aphas");
    addSwitch(MVI_GRATICULE, "Graticule ");
}

void CFPMenuScope::addAudioHistogramScope()
{
    newSettings("ahist");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addList(MVI_AUDHIST_LOG, "AHist Log ", {"Amp Lin", "Amp Log"});
    addList(MVI_AUDHIST_SCALE, "AHist Scle", {"Scl Lin", "Scl Sqr", "Scl Cbr", "Scl Log", "SclRlog"});
    addNumber(MVI_BRIGHTNESS, "Brightness");
}

void CFPMenuScope::addAudioWaveScope()
{
    newSettings("awave");
    addSwitch(MVI_GRATICULE, "Graticule ");
    addNumber(MVI_BRIGHTNESS, "Brightness");
}
