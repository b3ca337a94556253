/*
 * Maps one key press to a KeyAction by lookup, with no state kept between calls. A caller first
 * reduces Qt's modifier flags to a three-bit code and replaces shifted symbols, then passes both
 * results to keyAction, which separates digits from letters and leaves each to its own switch on
 * the modifier code. Combinations without a command give a default KeyAction, whose kind is None.
 */
#include "keytable.h"

namespace {

struct Remap {
    int from;
    int to;
};

// Shifted symbols of a US keyboard and the keys that carry them.
constexpr Remap kUnshift[] = {
    {Qt::Key_Exclam, Qt::Key_1},        {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},       {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},     {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},     {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_Minus, Qt::Key_Underscore}, {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_Less, Qt::Key_Comma},      {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},  {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_Bar, Qt::Key_Backslash},   {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
};

// JPEG quality (or 1000: raw 10-bit) of Ctrl with each digit.
constexpr int kGrabQuality[10] = {1000, 100, 50, 25, 10, 100, 100, 100, 100, 1};

// Monitor display mode of Alt with each letter A..Z; -1: no command.
constexpr int kMonitorModes[26] = {
    17, 4, 7, 16, 8, 10, 3, 14, 13, 19, 22, 1, 24, // A..M
    0, 18, 23, -1, 2, 20, 40, -1, 15, 25, 9, 6, 5, // N..Z
};

// Expects a digit from 0 to 9, as it indexes the quality table unchecked. Keypad digits act with
// Ctrl alone, and keypad 8 asks for quality 80 where the main 8 gives 100.
KeyAction digitAction(int digit, int mods, bool keypad)
{
    if (mods == KeyCtrl)
        return {KeyAction::FrameGrab, keypad && digit == 8 ? 80 : kGrabQuality[digit], 0};
    if (keypad)
        return {};
    switch (mods) {
    case KeyNone:
        // Digits 1 to 6 run through two rows of three: 5 gives column 4 % 3 = 1 and row 4 / 3 = 1.
        if (digit >= 1 && digit <= 6)
            return {KeyAction::SelectQuadrant, (digit - 1) % 3, (digit - 1) / 3};
        return {};
    case KeyAlt:
        if (digit == 1 || digit == 2 || digit == 4 || digit == 6)
            return {KeyAction::PanelLayout, digit, 0};
        return {};
    case KeyAltCtrl:
        return {KeyAction::LoadPreset, digit, 0};
    case KeyAltCtrlShift:
        return {KeyAction::SavePreset, digit, 0};
    default:
        return {};
    }
}

KeyAction letterAction(char letter, int mods)
{
    switch (mods) {
    case KeyCtrl:
        // Scope letters are looked up first, so a table row that claimed D or F would hide the
        // commands below.
        if (const scopetype::Row *row = scopetype::findKey(letter))
            return {KeyAction::ScopeType, row->control, scopetype::keyShown(*row)->control};
        if (letter == 'D')
            return {KeyAction::ShowData, 0, 0};
        if (letter == 'F')
            return {KeyAction::MeterFreeze, 0, 0};
        return {};
    case KeyAlt: {
        // The letter must be A to Z, which keyAction ensures; Q and U hold -1 and give no action.
        const int mode = kMonitorModes[letter - 'A'];
        if (mode < 0)
            return {};
        return {KeyAction::MonitorMode, mode, 0};
    }
    case KeyNone:
    case KeyAltCtrl:
        if (letter == 'D')
            return {KeyAction::FreezeMode, 3, 0};
        if (letter == 'S')
            return {KeyAction::FreezeMode, 8, 0};
        if (mods == KeyNone && letter == 'M')
            return {KeyAction::FreezeMode, 7, 0};
        if (mods == KeyNone && letter == 'F')
            return {KeyAction::FullScreen, 0, 0};
        return {};
    case KeyCtrlShift:
        if (letter == 'D')
            return {KeyAction::DimDialog, 0, 0};
        // Ctrl+Shift+S goes on to the shared test, so S toggles the mode word under all three
        // codes.
        [[fallthrough]];
    case KeyAltShift:
    case KeyAltCtrlShift:
        if (letter == 'S')
            return {KeyAction::ToggleModeWord, 0, 0};
        return {};
    default:
        return {};
    }
}

} // namespace

int keyModifierCode(Qt::KeyboardModifiers modifiers)
{
    // Shift, Ctrl and Alt are bits 25 to 27 of Qt's flags: Ctrl+Alt is 0x0C000000, which shifts
    // down to 6. The mask drops the Meta and keypad flags above them.
    return static_cast<int>((static_cast<unsigned>(modifiers) >> 25) & 7u);
}

// Without this step Alt+Ctrl+Shift+1 would arrive as an exclamation mark and miss the preset
// digits; the modifier code still tells it from a plain 1.
int keyUnshifted(int key, bool keypad)
{
    if (keypad)
        return key;
    for (const Remap &r : kUnshift)
        if (r.from == key)
            return r.to;
    return key;
}

KeyAction keyAction(int key, int mods, bool keypad)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return digitAction(key - Qt::Key_0, mods, keypad);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return letterAction(static_cast<char>('A' + (key - Qt::Key_A)), mods);
    // A key Qt cannot identify, pressed with Alt, gives mode 0, the same as Alt+N.
    if (key == Qt::Key_unknown && mods == KeyAlt)
        return {KeyAction::MonitorMode, 0, 0};
    return {};
}
