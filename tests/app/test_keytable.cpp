// The key-command table: every modifier code of the keys that have commands,
// the shifted-symbol remap and the keypad.
#include "keytable.h"

#include <gtest/gtest.h>

namespace {

using K = KeyAction;

// One row of the key table: the three inputs to keyAction, then the result it must give. The rows
// are positional aggregates, so a field that is moved or inserted here shifts the meaning of all
// rows below.
struct Case {
    // Printed when a check on the row fails; it plays no part in the lookup.
    const char *what;
    // The key after the shifted-symbol remap: the row for Alt+Ctrl+Shift+3 holds Key_3, not the
    // "#" that Shift makes of it.
    int key;
    int mods;
    // Separates digits that share a Qt key code: Ctrl+8 grabs 100 from the main row but 80 from
    // the keypad, while Ctrl+2 grabs 50 from either.
    bool keypad;
    K::Kind kind;
    // The meaning of a and b depends on kind. For SelectQuadrant they are the two digits of the
    // quadrant's name: key 6 gives 2 and 1, quad21. For LoadPreset and SavePreset a is the preset
    // number and b stays 0.
    int a;
    int b;
};

// Neighbouring rows pin down where a command stops. S with Shift toggles the mode word once Ctrl,
// Alt or both join in, but Shift+S alone does nothing. Alt+Ctrl acts like no modifier for D and S,
// but not for M. Alt with an unknown key is still a command, MonitorMode 0 as for Alt+N, whereas
// Alt+Q gives None.
constexpr Case kCases[] = {
    {"1 selects quad00", Qt::Key_1, KeyNone, false, K::SelectQuadrant, 0, 0},
    {"3 selects quad20", Qt::Key_3, KeyNone, false, K::SelectQuadrant, 2, 0},
    {"4 selects quad01", Qt::Key_4, KeyNone, false, K::SelectQuadrant, 0, 1},
    {"6 selects quad21", Qt::Key_6, KeyNone, false, K::SelectQuadrant, 2, 1},
    {"0 alone nothing", Qt::Key_0, KeyNone, false, K::None, 0, 0},
    {"7 alone nothing", Qt::Key_7, KeyNone, false, K::None, 0, 0},
    {"Ctrl+0 raw grab", Qt::Key_0, KeyCtrl, false, K::FrameGrab, 1000, 0},
    {"Ctrl+1 grab 100", Qt::Key_1, KeyCtrl, false, K::FrameGrab, 100, 0},
    {"Ctrl+2 grab 50", Qt::Key_2, KeyCtrl, false, K::FrameGrab, 50, 0},
    {"Ctrl+3 grab 25", Qt::Key_3, KeyCtrl, false, K::FrameGrab, 25, 0},
    {"Ctrl+4 grab 10", Qt::Key_4, KeyCtrl, false, K::FrameGrab, 10, 0},
    {"Ctrl+8 grab 100", Qt::Key_8, KeyCtrl, false, K::FrameGrab, 100, 0},
    {"Ctrl+keypad 8 grab 80", Qt::Key_8, KeyCtrl, true, K::FrameGrab, 80, 0},
    {"Ctrl+keypad 2 grab 50", Qt::Key_2, KeyCtrl, true, K::FrameGrab, 50, 0},
    {"Ctrl+9 grab 1", Qt::Key_9, KeyCtrl, false, K::FrameGrab, 1, 0},
    {"keypad 1 alone nothing", Qt::Key_1, KeyNone, true, K::None, 0, 0},
    {"keypad Alt+Ctrl+1 nothing", Qt::Key_1, KeyAltCtrl, true, K::None, 0, 0},
    {"Alt+1 one panel", Qt::Key_1, KeyAlt, false, K::PanelLayout, 1, 0},
    {"Alt+4 four panels", Qt::Key_4, KeyAlt, false, K::PanelLayout, 4, 0},
    {"Alt+6 six panels", Qt::Key_6, KeyAlt, false, K::PanelLayout, 6, 0},
    {"Alt+3 nothing", Qt::Key_3, KeyAlt, false, K::None, 0, 0},
    {"Alt+Ctrl+0 loads 0", Qt::Key_0, KeyAltCtrl, false, K::LoadPreset, 0, 0},
    {"Alt+Ctrl+9 loads 9", Qt::Key_9, KeyAltCtrl, false, K::LoadPreset, 9, 0},
    {"Alt+Ctrl+Shift+3 saves 3", Qt::Key_3, KeyAltCtrlShift, false, K::SavePreset, 3, 0},
    {"Shift+3 nothing", Qt::Key_3, KeyShift, false, K::None, 0, 0},
    {"Ctrl+Shift+3 nothing", Qt::Key_3, KeyCtrlShift, false, K::None, 0, 0},
    {"Ctrl+A vector", Qt::Key_A, KeyCtrl, false, K::ScopeType, 2, ShowVector},
    {"Ctrl+V vector", Qt::Key_V, KeyCtrl, false, K::ScopeType, 2, ShowVector},
    {"Ctrl+W wave", Qt::Key_W, KeyCtrl, false, K::ScopeType, 3, ShowWave},
    {"Ctrl+I audio phase", Qt::Key_I, KeyCtrl, false, K::ScopeType, 131, ShowAudHisto},
    {"Ctrl+X audio histogram", Qt::Key_X, KeyCtrl, false, K::ScopeType, 132, ShowAudWave},
    {"Ctrl+S status", Qt::Key_S, KeyCtrl, false, K::ScopeType, 12, ShowStatus},
    {"Ctrl+T IP timing", Qt::Key_T, KeyCtrl, false, K::ScopeType, 16, ShowS2Timing},
    {"Ctrl+D data view", Qt::Key_D, KeyCtrl, false, K::ShowData, 0, 0},
    {"Ctrl+F meter freeze", Qt::Key_F, KeyCtrl, false, K::MeterFreeze, 0, 0},
    {"Ctrl+B nothing", Qt::Key_B, KeyCtrl, false, K::None, 0, 0},
    {"Alt+A alpha", Qt::Key_A, KeyAlt, false, K::MonitorMode, 17, 0},
    {"Alt+N off", Qt::Key_N, KeyAlt, false, K::MonitorMode, 0, 0},
    {"Alt+T neutral", Qt::Key_T, KeyAlt, false, K::MonitorMode, 40, 0},
    {"Alt+Z zebra luma", Qt::Key_Z, KeyAlt, false, K::MonitorMode, 5, 0},
    {"Alt+Q nothing", Qt::Key_Q, KeyAlt, false, K::None, 0, 0},
    {"Alt+U nothing", Qt::Key_U, KeyAlt, false, K::None, 0, 0},
    {"Alt+unknown off", Qt::Key_unknown, KeyAlt, false, K::MonitorMode, 0, 0},
    {"unknown alone nothing", Qt::Key_unknown, KeyNone, false, K::None, 0, 0},
    {"D freeze 3", Qt::Key_D, KeyNone, false, K::FreezeMode, 3, 0},
    {"Alt+Ctrl+D freeze 3", Qt::Key_D, KeyAltCtrl, false, K::FreezeMode, 3, 0},
    {"M freeze 7", Qt::Key_M, KeyNone, false, K::FreezeMode, 7, 0},
    {"Alt+Ctrl+M nothing", Qt::Key_M, KeyAltCtrl, false, K::None, 0, 0},
    {"S freeze 8", Qt::Key_S, KeyNone, false, K::FreezeMode, 8, 0},
    {"Alt+Ctrl+S freeze 8", Qt::Key_S, KeyAltCtrl, false, K::FreezeMode, 8, 0},
    {"Ctrl+Shift+S mode word", Qt::Key_S, KeyCtrlShift, false, K::ToggleModeWord, 0, 0},
    {"Alt+Shift+S mode word", Qt::Key_S, KeyAltShift, false, K::ToggleModeWord, 0, 0},
    {"Alt+Ctrl+Shift+S mode word", Qt::Key_S, KeyAltCtrlShift, false, K::ToggleModeWord, 0, 0},
    {"Shift+S nothing", Qt::Key_S, KeyShift, false, K::None, 0, 0},
    {"Ctrl+Shift+D dim", Qt::Key_D, KeyCtrlShift, false, K::DimDialog, 0, 0},
    {"Alt+Shift+D nothing", Qt::Key_D, KeyAltShift, false, K::None, 0, 0},
    {"F full screen", Qt::Key_F, KeyNone, false, K::FullScreen, 0, 0},
    {"Shift+F nothing", Qt::Key_F, KeyShift, false, K::None, 0, 0},
    {"F1 nothing", Qt::Key_F1, KeyCtrl, false, K::None, 0, 0},
};

TEST(KeyTable, EveryKeyAndModifier)
{
    for (const Case &c : kCases) {
        // Rows that expect None also have their a and b compared, so a key without a command must
        // return zeros there, not leftover values.
        const KeyAction got = keyAction(c.key, c.mods, c.keypad);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        // The arguments mean something only under the expected kind, so a wrong kind is reported
        // once rather than with two misleading mismatches after it.
        if (got.kind == c.kind) {
            EXPECT_EQ(got.a, c.a) << c.what;
            EXPECT_EQ(got.b, c.b) << c.what;
        }
    }
}

// In Qt's flags Shift is 0x02000000, Control 0x04000000 and Alt 0x08000000, which are bits 25, 26
// and 27. Meta and Keypad are bits 28 and 29, so they must be masked off or Alt with the keypad
// flag would match no row.
TEST(KeyTable, ModifierCodeIsBitsTwentyFiveToTwentySeven)
{
    EXPECT_EQ(keyModifierCode(Qt::NoModifier), KeyNone);
    EXPECT_EQ(keyModifierCode(Qt::ShiftModifier), KeyShift);
    EXPECT_EQ(keyModifierCode(Qt::ControlModifier | Qt::ShiftModifier), KeyCtrlShift);
    EXPECT_EQ(keyModifierCode(Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier),
              KeyAltCtrlShift);
    // Keypad and Meta lie outside the code.
    EXPECT_EQ(keyModifierCode(Qt::KeypadModifier | Qt::MetaModifier | Qt::AltModifier), KeyAlt);
}

// With Shift held, Qt reports the symbol instead of the digit, so the remap has to run before the
// lookup. The pairs are those of a US keyboard. The last two, A and 5, check that other keys pass
// through unchanged.
TEST(KeyTable, ShiftedSymbolsBecomeTheirKeysExceptOnTheKeypad)
{
    const struct {
        int from, to;
    } remaps[] = {
        {Qt::Key_Exclam, Qt::Key_1},   {Qt::Key_At, Qt::Key_2},
        {Qt::Key_NumberSign, Qt::Key_3}, {Qt::Key_Dollar, Qt::Key_4},
        {Qt::Key_Percent, Qt::Key_5},  {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7}, {Qt::Key_Asterisk, Qt::Key_8},
        {Qt::Key_ParenLeft, Qt::Key_9}, {Qt::Key_ParenRight, Qt::Key_0},
        {Qt::Key_Bar, Qt::Key_Backslash}, {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
        {Qt::Key_A, Qt::Key_A},        {Qt::Key_5, Qt::Key_5},
    };
    // The key code is printed in hex on failure, the form in which Qt's headers list it.
    for (const auto &r : remaps)
        EXPECT_EQ(keyUnshifted(r.from, false), r.to) << std::hex << r.from;
    // The keypad's "*" and "+" stay what they are.
    EXPECT_EQ(keyUnshifted(Qt::Key_Asterisk, true), Qt::Key_Asterisk);
    EXPECT_EQ(keyUnshifted(Qt::Key_Plus, true), Qt::Key_Plus);
    // "#" with three modifiers reaches the save of preset 3.
    const KeyAction save = keyAction(keyUnshifted(Qt::Key_NumberSign, false), KeyAltCtrlShift, false);
    // The two steps chained: Key_NumberSign becomes Key_3, and Key_3 with Alt+Ctrl+Shift gives
    // SavePreset with a = 3. Without the first step the lookup would be asked about "#" itself.
    EXPECT_EQ(save.kind, KeyAction::SavePreset);
    EXPECT_EQ(save.a, 3);
}

} // namespace
