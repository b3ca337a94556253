#pragma once

// The key-command table: what one key press asks for, decided from the key,
// the modifier code and the keypad flag alone, so that the table can be
// checked without a window. The main window carries the action out.

#include "scopetypes.h"

#include <Qt>

// Modifier code of a key event: bit 0 Shift, bit 1 Ctrl, bit 2 Alt.
enum KeyMods : int {
    KeyNone = 0,
    KeyShift = 1,
    KeyCtrl = 2,
    KeyCtrlShift = 3,
    KeyAlt = 4,
    KeyAltShift = 5,
    KeyAltCtrl = 6,
    KeyAltCtrlShift = 7,
};

struct KeyAction {
    enum Kind {
        None,
        SelectQuadrant,  // a = column, b = row
        FrameGrab,       // a = quality
        PanelLayout,     // a = panel count
        LoadPreset,      // a = preset number
        SavePreset,      // a = preset number
        ScopeType,       // a = scope type, b = the scope type whose show slot is called
        ShowData,
        MeterFreeze,
        MonitorMode,     // a = monitor display mode
        FreezeMode,      // a = freeze type
        ToggleModeWord,
        DimDialog,
        FullScreen,
    };
    Kind kind = None;
    int a = 0;
    int b = 0;
};

// The show operation a Ctrl letter calls after storing the scope type: the
// scope-type row (scopetypes.h) whose show slot is called.
enum ScopeShow : int {
    ShowVector = scopetype::Vector,
    ShowGamut = scopetype::Chromaticity,
    ShowHistogram = scopetype::Histogram,
    ShowAudHisto = scopetype::AudioHistogram,
    ShowPicture = scopetype::Picture,
    ShowAudVector = scopetype::AudioVector,
    ShowWaveRGB = scopetype::WaveRGB,
    ShowStatus = scopetype::Status,
    ShowS2Timing = scopetype::IPTiming,
    ShowWave = scopetype::Wave,
    ShowAudWave = scopetype::AudioWave,
};

// The modifier code of Qt modifiers: (modifiers >> 25) & 7.
int keyModifierCode(Qt::KeyboardModifiers modifiers);

// A shifted symbol replaced by the US key that carries it; other keys as
// they are. Keypad keys are never replaced.
int keyUnshifted(int key, bool keypad);

// The action of a key (after keyUnshifted) under the modifier code.
KeyAction keyAction(int key, int mods, bool keypad);

// Whether a key command is being carried out (GUI thread). Some commands
// process events before they finish, so a close request can arrive inside
// one; the window then closes once the command has returned.
bool keyCommandRunning();
