#pragma once

// The serial front panel's menu. The front-panel thread creates it, hands
// it every key and asks it once per pass to redraw the 80-character display
// image (4 rows of 20). Screens: the main screen (the panels' layout as
// four-letter codes; pick a panel or the panel count), the settings menu of
// the picked panel, and a two-page scope selector.
//
// The menu keeps no copy of the picked name: it reads it back from its own
// image, as the text between the '<' and '>' drawn on the previous pass.
//
// Threads: lives in and is used by the front-panel thread only. What it
// asks of the main window goes through FPanelHost; the show signals are
// queued to the main window's slots.

#include "fpanelhost.h"
#include "fpmenuitemarray.h"

#include <QObject>
#include <QString>

#include <memory>

class CFPMenuScope : public QObject
{
    Q_OBJECT
public:
    enum State : uint32_t { MainScreen = 2, Settings = 3, SelectorPage1 = 4, SelectorPage2 = 5 };
    enum Mode : uint32_t { Normal = 0, Arrow = 2, Count = 3 };
    static constexpr int kImageSize = 80;

    explicit CFPMenuScope(FPanelHost *host);
    ~CFPMenuScope() override;

    // Key operations.
    void prevItem();
    void nextItem();
    void decrementItem();
    void incrementItem();
    void clickItem();
    void previousMenu();

    void drawMenu(char *image);
    static void clearLCD(char *image);

    uint32_t state() const { return m_state; }
    uint32_t mode() const { return m_mode; }
    uint32_t column() const { return m_column; }
    uint32_t row() const { return m_row; }
    uint32_t navigationCount() const { return m_navigationCount; }
    const CFPMenuItemArray *settingsMenu() const { return m_settingsMenu.get(); }

    // The bracket text of an image: after the last '<' before the first
    // '>' at position 2 or later; empty without such a '>'.
    static QString bracketText(const char *image);
    // The main screen's four-letter code of a draw type.
    static const char *scopeCode(uint32_t drawType);

    // Builders of the settings menus, for the panel under the selector.
    void addPictureScope();
    void addVectorScope();
    void addWaveformScope();
    void addWaveformRGBScope();
    void addHistogramScope();
    void addChromaticityScope();
    void addStatusScope();
    void addAudioVectorScope();
    void addAudioPhaseScope();
    void addAudioHistogramScope();
    void addAudioWaveScope();

signals:
    void updateCount();
    void showPicture(int x, int y);
    void showVector(int x, int y);
    void showWave(int x, int y);
    void showWaveRGB(int x, int y);
    void showHistogram(int x, int y);
    void showGamut(int x, int y);
    void showS2Timing(int x, int y);
    void showStreamInfo(int x, int y);
    void showLipSync(int x, int y);
    void showYCbCrVector(int x, int y);
    void showChannelPlot(int x, int y);
    void showYCPeak(int x, int y);
    void showLumaPeak(int x, int y);
    void showBarGamut(int x, int y);
    void showLumaQVector(int x, int y);
    void show3DColourCube(int x, int y);
    void showStatus(int x, int y);
    void showAudVector(int x, int y);
    void showAudPhase(int x, int y);
    void showAudHisto(int x, int y);
    void showAudWave(int x, int y);
    void showAncMonitor(int x, int y);

private:
    void drawMain(char *image);
    void drawSelector(char *image);
    void drawSelectorMain(char *image);
    void drawScopeMenus(char *image);
    void drawSelectorScope(char *image);
    QString scopeSelected(const char *image);
    void showScope(const QString &name, uint32_t column, uint32_t row);
    void fncMainIncrement();
    void fncMainDecrement();
    void fncMainNext();
    void fncMainPrev();
    void fncScopeIncrement();
    void fncScopeDecrement();
    void fncScopeNext();
    void fncScopePrev();
    void stepCount(bool up);
    bool buildSettings(const QString &code);
    void newSettings(const char *title);
    void addSwitch(uint32_t id, const char *label);
    void addNumber(uint32_t id, const char *label, int range = 100);
    void addList(uint32_t id, const char *label, const QStringList &choices);

    FPanelHost *m_host;
    std::unique_ptr<CFPMenuItemArray> m_settingsMenu;
    uint32_t m_navigationCount = 0;
    uint32_t m_shownCount = 0;
    uint32_t m_column = 0;
    uint32_t m_row = 0;
    uint32_t m_targetColumn = 0;
    uint32_t m_targetRow = 0;
    uint32_t m_mode = Normal;
    QString m_settingsSelection;
    QString m_mainSelection;
    bool m_applyPick = false;
    bool m_pickPending = false;
    uint32_t m_state = MainScreen;
};
