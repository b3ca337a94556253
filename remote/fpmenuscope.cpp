/*
 * Runs the panel's menu as a state machine: key methods move a cursor and switch between the main
 * screen, two scope selector pages and the settings, and drawMenu() then paints the current state
 * into an 80-cell image. The image also carries data between states: what stands between '<' and
 * '>' from the previous draw is read back as the chosen name or code. Callers must therefore pass
 * the same image on each draw and leave the brackets alone. A picked name is looked up in the
 * scopetype table and goes to the host's storeScopeType() and, as a signal, to the window.
 */
#include "fpmenuscope.h"

#include "scopetypes.h"

#include <zivereraz.h>

#include <cstring>

namespace {

constexpr int kScopeRowWidth = 20;
constexpr uint32_t kMaxColumn = 2;

// showScope() compares the text read back from the image with panelLabel, so these names must
// match that table. A padding blank is not part of the name: "vector " starts at 29 and its
// seventh cell, 35, is overwritten by '>'.
const char *const kPage1Names[] = {"picture", "vector ", "wavefrm", "waveRGB", "hstogrm", "chroma "};
const char *const kPage2Names[] = {"status ", "au vec ", "au phse", "au hist", "au wave", "au metr"};
constexpr int kPage1NamePos[] = {21, 29, 41, 49, 61, 69};
constexpr int kPage2NamePos[] = {22, 30, 42, 50, 62, 70};

struct Brackets {
    int open, close;
};
// By place: (0,0), (1,0), (0,1), (1,1), (0,2), (1,2).
constexpr Brackets kPage1Brackets[] = {{20, 28}, {28, 35}, {40, 48}, {48, 56}, {60, 68}, {68, 75}};
constexpr Brackets kPage1Arrow = {76, 79};
// The pair of -1 makes bracket() draw nothing at (1,2), so "au metr" is shown but cannot be read
// back as a pick.
constexpr Brackets kPage2Brackets[] = {{21, 28}, {29, 36}, {41, 49}, {49, 57}, {61, 69}, {-1, -1}};

// The 23 signals and the main window's slots they reach, in order.
const char *const kSignalSlots[][2] = {
    {SIGNAL(updateCount()), SLOT(updateCount())},
    {SIGNAL(showPicture(int,int)), SLOT(showPicture(int,int))},
    {SIGNAL(showVector(int,int)), SLOT(showVector(int,int))},
    {SIGNAL(showWave(int,int)), SLOT(showWave(int,int))},
    {SIGNAL(showWaveRGB(int,int)), SLOT(showWaveRGB(int,int))},
    {SIGNAL(showHistogram(int,int)), SLOT(showHistogram(int,int))},
    {SIGNAL(showGamut(int,int)), SLOT(showGamut(int,int))},
    {SIGNAL(showS2Timing(int,int)), SLOT(showS2Timing(int,int))},
    {SIGNAL(showStreamInfo(int,int)), SLOT(showStreamInfo(int,int))},
    {SIGNAL(showLipSync(int,int)), SLOT(showLipSync(int,int))},
    {SIGNAL(showYCbCrVector(int,int)), SLOT(showYCbCrVector(int,int))},
    {SIGNAL(showChannelPlot(int,int)), SLOT(showChannelPlot(int,int))},
    {SIGNAL(showYCPeak(int,int)), SLOT(showYCPeak(int,int))},
    {SIGNAL(showLumaPeak(int,int)), SLOT(showLumaPeak(int,int))},
    {SIGNAL(showBarGamut(int,int)), SLOT(showBarGamut(int,int))},
    {SIGNAL(showLumaQVector(int,int)), SLOT(showLumaQVector(int,int))},
    {SIGNAL(show3DColourCube(int,int)), SLOT(show3DColourCube(int,int))},
    {SIGNAL(showStatus(int,int)), SLOT(showStatus(int,int))},
    {SIGNAL(showAudVector(int,int)), SLOT(showAudVector(int,int))},
    {SIGNAL(showAudPhase(int,int)), SLOT(showAudPhase(int,int))},
    {SIGNAL(showAudHisto(int,int)), SLOT(showAudHisto(int,int))},
    {SIGNAL(showAudWave(int,int)), SLOT(showAudWave(int,int))},
    {SIGNAL(showAncMonitor(int,int)), SLOT(showAncMonitor(int,int))}};

void put(char *image, int at, const char *text)
{
    // Text that would run past the image is cut at its end; the start position is not checked and
    // must not be negative.
    for (size_t i = 0; text[i] && at + static_cast<int>(i) < CFPMenuScope::kImageSize; ++i)
        image[at + i] = text[i];
}

void bracket(char *image, Brackets b)
{
    if (b.open < 0)
        return;
    image[b.open] = '<';
    image[b.close] = '>';
}

int placeIndex(uint32_t column, uint32_t row)
{
    return static_cast<int>(row * 2 + column);
}

} // namespace

CFPMenuScope::CFPMenuScope(FPanelHost *host) : m_host(host)
{
    // String-based connections are checked at run time, so a misspelt pair shows up here and not
    // in the build; it is logged and the other pairs still connect.
    if (QObject *target = m_host ? m_host->slotTarget() : nullptr)
        for (const auto &pair : kSignalSlots)
            if (!connect(this, pair[0], target, pair[1]))
                ErrOut("Front panel: cannot connect %s to %s ", pair[0], pair[1]);
}

CFPMenuScope::~CFPMenuScope() = default;

void CFPMenuScope::clearLCD(char *image)
{
    // Fills exactly kImageSize cells and adds no terminator, so the image must not be handled as a
    // C string.
    std::memset(image, ' ', kImageSize);
}

const char *CFPMenuScope::scopeCode(uint32_t drawType)
{
    // The range check keeps the cast to a signed type from turning a large value negative; an
    // unknown type or one without a code becomes four blanks.
    const scopetype::Row *row = drawType <= 0x7FFFFFFFu ? scopetype::shownBy(static_cast<int32_t>(drawType)) : nullptr;
    return row && row->code ? row->code : "    ";
}

QString CFPMenuScope::bracketText(const char *image)
{
    // The first '>' wins, which keeps the "->" text of page 1 from hiding a pick: its '>' is at
    // 78, while the brackets around names close at 75 at the latest. With '<' at 28 and '>' at 35
    // the result is cells 29 to 34, "vector".
    for (int close = 2; close < kImageSize; ++close) {
        if (image[close] != '>')
            continue;
        int from = 0;
        for (int i = close - 1; i >= 0; --i)
            if (image[i] == '<') {
                from = i + 1;
                break;
            }
        return QString::fromLatin1(image + from, close - from);
    }
    return QString();
}

QString CFPMenuScope::scopeSelected(const char *image)
{
    // clickItem() raises m_pickPending; here, where the image still holds the chosen name, it
    // becomes m_applyPick, which the main screen's draw acts on.
    if (m_pickPending) {
        m_applyPick = true;
        m_pickPending = false;
    }
    return bracketText(image);
}

// ---- keys ---------------------------------------------------------------------

void CFPMenuScope::incrementItem()
{
    switch (m_state) {
    case MainScreen: fncMainIncrement(); break;
    case Settings:
        if (m_settingsMenu)
            m_settingsMenu->incrementItem();
        break;
    default: fncScopeIncrement(); break;
    }
}

void CFPMenuScope::decrementItem()
{
    switch (m_state) {
    case MainScreen: fncMainDecrement(); break;
    case Settings:
        if (m_settingsMenu)
            m_settingsMenu->decrementItem();
        break;
    default: fncScopeDecrement(); break;
    }
}

void CFPMenuScope::nextItem()
{
    switch (m_state) {
    case MainScreen: fncMainNext(); break;
    case Settings:
        if (m_settingsMenu)
            m_settingsMenu->nextItem();
        break;
    default: fncScopeNext(); break;
    }
}

void CFPMenuScope::prevItem()
{
    switch (m_state) {
    case MainScreen: fncMainPrev(); break;
    case Settings:
        if (m_settingsMenu)
            m_settingsMenu->prevItem();
        break;
    default: fncScopePrev(); break;
    }
}

void CFPMenuScope::clickItem()
{
    switch (m_state) {
    case MainScreen:
        // With the cursor on the panel count, Select does nothing.
        if (m_mode == Normal)
            m_state = Settings;
        break;
    case Settings: break;
    default:
        if (m_state == SelectorPage1 && m_mode == Arrow) {
            m_state = SelectorPage2;
            m_column = m_row = 0;
            m_mode = Normal;
        } else {
            // The name is not resolved here but read from the image at the next draw. The cursor
            // can be reset at once because the bracket is already drawn and previousMenu() has
            // kept the target panel.
            m_pickPending = true;
            m_column = m_row = 0;
            m_mode = Normal;
            m_state = MainScreen;
        }
        break;
    }
}

void CFPMenuScope::previousMenu()
{
    switch (m_state) {
    case MainScreen:
        // The selector pages reuse m_column and m_row, so the panel to change is saved before they
        // are cleared.
        m_targetColumn = m_column;
        m_targetRow = m_row;
        if (m_mode == Normal) {
            m_column = m_row = 0;
            m_state = SelectorPage1;
        }
        break;
    case Settings:
        if (m_mode == Normal)
            m_state = MainScreen;
        break;
    case SelectorPage1:
        if (m_mode == Normal) {
            m_column = m_row = 0;
            m_state = MainScreen;
        }
        break;
    case SelectorPage2: m_state = SelectorPage1; break;
    }
}

void CFPMenuScope::fncMainIncrement()
{
    const uint32_t n = m_navigationCount;
    // Two and four panels stand in two columns, six in three.
    const uint32_t last = (n == 2 || n == 4) ? 1 : kMaxColumn;
    if (n == 1) {
        m_mode = Count;
    } else if (m_column < last) {
        ++m_column;
        m_mode = Normal;
    } else if (m_row == 0) {
        // The count sits at the end of the top row. With four panels Right goes (0,0), (1,0),
        // count, but stays put at (1,1).
        m_mode = Count;
    }
}

void CFPMenuScope::fncMainDecrement()
{
    const uint32_t n = m_navigationCount;
    const uint32_t last = (n == 2 || n == 4) ? 1 : kMaxColumn;
    if (n == 1) {
        m_column = m_row = 0;
    } else if (m_mode == Count) {
        // Leaving the count lands on the last panel of the top row, the reverse of
        // fncMainIncrement().
        m_column = last;
    } else if (m_column > 0) {
        m_column = (n == 2 || n == 4) ? 0 : m_column - 1;
    }
    m_mode = Normal;
}

void CFPMenuScope::fncMainNext()
{
    // One or two panels fill a single row, so there is no second row to move to.
    if (m_navigationCount <= 2) {
        m_row = 0;
    } else if (m_mode == Normal && m_row == 0) {
        m_row = 1;
        return;
    }
    if (m_mode == Count)
        stepCount(true);
}

void CFPMenuScope::fncMainPrev()
{
    if (m_navigationCount <= 2 || m_row == 1)
        m_row = 0;
    if (m_mode == Count)
        stepCount(false);
}

void CFPMenuScope::stepCount(bool up)
{
    uint32_t next = m_navigationCount;
    // Steps round 1, 2, 4, 6 from the count last drawn, not from the one last requested: two Down
    // presses before the layout changes from 2 both ask for 4.
    switch (m_shownCount) {
    case 1: next = up ? 2 : 6; break;
    case 2: next = up ? 4 : 1; break;
    case 4: next = up ? 6 : 2; break;
    case 6: next = up ? 1 : 4; break;
    default: break;
    }
    // Cursor movement follows the requested count at once; drawMain() sets both counts again when
    // the layout reports a different one.
    m_navigationCount = next;
    if (m_host)
        m_host->setPanelCount(next);
}

void CFPMenuScope::fncScopeIncrement()
{
    // Page 1 has the arrow as an extra stop on the bottom row: Right goes (0,2), (1,2), arrow and
    // back to (0,2), and from column 1 of an upper row it jumps to the arrow too. Page 2 just
    // swaps columns, except at (0,2), whose neighbour has no brackets.
    if (m_state == SelectorPage1) {
        if (m_mode == Arrow) {
            m_column = 0;
            m_row = 2;
            m_mode = Normal;
        } else if (m_column == 0) {
            m_column = 1;
        } else {
            m_mode = Arrow;
            m_row = 2;
        }
    } else if (!(m_column == 0 && m_row == 2)) {
        m_column ^= 1;
    }
}

void CFPMenuScope::fncScopeDecrement()
{
    if (m_state == SelectorPage1) {
        if (m_mode == Arrow) {
            m_column = 1;
            m_row = 2;
            m_mode = Normal;
        } else if (m_column == 0 && m_row == 2) {
            m_mode = Arrow;
        } else {
            m_column ^= 1;
        }
    } else if (!(m_column == 0 && m_row == 2)) {
        m_column ^= 1;
    }
}

void CFPMenuScope::fncScopeNext()
{
    // The arrow has a single place, so Up and Down leave it selected.
    if (m_mode == Normal)
        m_row = (m_row + 1) % 3;
}

void CFPMenuScope::fncScopePrev()
{
    if (m_mode == Normal)
        m_row = m_row == 0 ? 2 : m_row - 1;
}

// ---- drawing ------------------------------------------------------------------

void CFPMenuScope::drawMenu(char *image)
{
    switch (m_state) {
    case MainScreen:
        // On the first draw after a pick the image still shows the selector page, so the name must
        // be read before clearLCD() wipes it.
        m_mainSelection = scopeSelected(image);
        clearLCD(image);
        if (m_applyPick) {
            showScope(m_mainSelection, m_targetColumn, m_targetRow);
            m_applyPick = false;
        }
        drawMain(image);
        drawSelector(image);
        break;
    case Settings:
        m_settingsSelection = scopeSelected(image);
        // On entry from the main screen the image still holds the selected panel's code, and
        // brackets at 0 and 5 enclose four cells. Text of another length leaves the current menu
        // in place.
        if (m_settingsSelection.size() == 4)
            buildSettings(m_settingsSelection);
        if (m_settingsMenu)
            m_settingsMenu->drawMenuItems(image);
        break;
    default:
        clearLCD(image);
        // Names go first: some end in a blank on the cell of their closing bracket, such as 35 for
        // "vector ", and would erase it if drawn later.
        drawScopeMenus(image);
        drawSelectorScope(image);
        break;
    }
}

void CFPMenuScope::drawMain(char *image)
{
    const FPanelLayout layout = m_host ? m_host->layout() : FPanelLayout{};
    if (layout.count != m_shownCount) {
        clearLCD(image);
        m_navigationCount = m_shownCount = layout.count;
    }
    // No count yet (the main window has not answered): no digit.
    image[18] = m_shownCount ? QString::number(m_shownCount).at(0).toLatin1() : ' ';
    // The digit shows the reported count, but the loop is held to kPanels so that it stays inside
    // layout.types.
    const uint32_t shown = std::min<uint32_t>(m_shownCount, FPanelLayout::kPanels);
    for (uint32_t i = 0; i < shown; ++i) {
        int at;
        if (m_shownCount == 1) {
            at = 1;
        } else if (m_shownCount == 2) {
            at = i == 0 ? 1 : 7;
        } else {
            const uint32_t half = m_shownCount / 2;
            // With six panels half is 3, so panel 4 starts at 1 + 6 + 20 = 27, the second place of
            // the second row.
            at = 1 + 6 * static_cast<int>(i % half) + (i >= half ? kScopeRowWidth : 0);
        }
        put(image, at, scopeCode(layout.types[i] & 0xFFFFFF));
    }
    // These are the bracket cells of the six places, such as 26 and 31 for (1,1). Blanking them
    // cuts off a code longer than four characters before the selector is drawn.
    for (int at : {0, 5, 6, 11, 12, 17, 20, 25, 26, 31, 32, 37})
        image[at] = ' ';
}

void CFPMenuScope::drawSelector(char *image)
{
    drawSelectorMain(image);
}

void CFPMenuScope::drawSelectorMain(char *image)
{
    // The count's brackets enclose the digit at 18. Panel places are 6 cells apart and rows 20, so
    // (2,1) gets 32 and 37.
    if (m_mode == Count)
        bracket(image, {17, 19});
    else if (m_column <= kMaxColumn && m_row <= 1)
        bracket(image, {static_cast<int>(6 * m_column + kScopeRowWidth * m_row),
                        static_cast<int>(6 * m_column + kScopeRowWidth * m_row + 5)});
}

void CFPMenuScope::drawScopeMenus(char *image)
{
    const bool first = m_state == SelectorPage1;
    put(image, first ? 2 : 3, "select scope");
    for (int i = 0; i < 6; ++i)
        put(image, first ? kPage1NamePos[i] : kPage2NamePos[i],
            first ? kPage1Names[i] : kPage2Names[i]);
    if (first)
        put(image, 77, "->");
}

void CFPMenuScope::drawSelectorScope(char *image)
{
    if (m_state == SelectorPage1 && m_mode == Arrow) {
        bracket(image, kPage1Arrow);
        return;
    }
    // Keeps the place index within the six entries of the bracket tables; (1,2) gives the highest,
    // 5.
    if (m_column > 1 || m_row > 2)
        return;
    const int place = placeIndex(m_column, m_row);
    bracket(image, m_state == SelectorPage1 ? kPage1Brackets[place] : kPage2Brackets[place]);
}

void CFPMenuScope::showScope(const QString &name, uint32_t column, uint32_t row)
{
    // A name without a matching label changes nothing: neither the host nor the window is called.
    for (const scopetype::Row *scope = scopetype::begin(); scope != scopetype::end(); ++scope) {
        if (!scope->panelLabel || name != QLatin1String(scope->panelLabel))
            continue;
        if (m_host)
            m_host->storeScopeType(static_cast<int>(column), static_cast<int>(row), scope->control);
        // The show signal of the type's name, connected to the window's slot.
        QMetaObject::invokeMethod(this, scope->slot, Qt::DirectConnection, Q_ARG(int, static_cast<int>(column)),
                                  Q_ARG(int, static_cast<int>(row)));
        // Stops at the first match, so one pick stores one type and sends one signal.
        return;
    }
}
