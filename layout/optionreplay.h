#pragma once

// The option replay: turns a quadrant's stored options into its panel's
// draw-flag word when the panel is (re)built, whichever road set its type
// (a layout rebuild or a quadrant's show slot). Both roads compose the same
// word from the same list, so a panel shows what its quadrant stores.
//
// replayOption is pure: it changes the word and says what else the caller
// must do with the value (a scope-view setting, an A/V sync send) and how
// the value is mirrored into the main window's hidden option panel.

#include <QString>
#include <QVariant>

#include <cstdint>

namespace OptionReplay {

// What the caller does with the value besides the word.
enum class Effect {
    None,
    ActionSafe,
    TitleSafe,
    GraphicSafe,
    PictureFrame,
    ActiveRegion,
    AvSyncPosX,
    AvSyncPosY,
    AvSyncDistance,
    AvSyncHost,
};

// How the applied value is written into the hidden option panel.
enum class Push { None, Toggle, DropDown, Float, String };

struct Step {
    bool applied = false; // the key means something for this type
    Effect effect = Effect::None;
    Push push = Push::None;
};

// Applies one stored option (key, value) to the word of a panel of the given
// type word (only its low 24 bits are read). Keys are case-sensitive.
Step replayOption(uint32_t typeWord, const QString &key, const QVariant &value, uint32_t &word);

} // namespace OptionReplay
