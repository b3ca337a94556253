/*
 * Expands the scope type list into one constant table and searches it by control code, draw type
 * or Ctrl letter. Results point into that table, so they stay valid for the whole run; null means
 * no row matched. A short alias list leads extra draw types back to their row.
 */
#include "scopetypes.h"

namespace scopetype {
namespace {

constexpr const char *slotName(const char *name)
{
    // Compared letter by letter so that it can run at compile time; && stops at the first
    // mismatch, never past a shorter name's end.
    return name[0] == 'n' && name[1] == 'o' && name[2] == 'n' && name[3] == 'e' && name[4] == '\0' ? nullptr : name;
}

constexpr Row kRows[] = {
#define VIREMO_ROW(control, type, drawn, code, slot, http, label, key, otherKey, keyShows, config, selector, \
                   selectorLabel, graticule, presets) \
    {control, code, slotName(#slot), http, label, key, otherKey, keyShows, drawn, Presets::presets},
    VIREMO_SCOPE_TYPES(VIREMO_ROW)
#undef VIREMO_ROW
};

// Draw types that show a scope type under another number.
struct DrawAlias {
    int32_t drawType;
    Code control;
};
constexpr DrawAlias kDrawAliases[] = {
    {DT_WAVE_5, Wave}, {DT_PICTURE_VIEW, Picture}, {DT_AUDIO_SCOPE_2, AudioWave}};

} // namespace

const Row *begin()
{
    return kRows;
}

const Row *end()
{
    return kRows + count();
}

std::size_t count()
{
    return sizeof kRows / sizeof kRows[0];
}

const Row *find(int32_t control)
{
    for (const Row &row : kRows)
        if (row.control == control)
            return &row;
    return nullptr;
}

int32_t drawnType(int32_t control)
{
    const Row *row = find(control);
    return row ? row->drawn : Vector;
}

const Row *shownBy(int32_t drawType)
{
    for (const DrawAlias &alias : kDrawAliases)
        if (alias.drawType == drawType)
            return find(alias.control);
    return find(drawType);
}

std::vector<int32_t> drawTypesShowing(Code control)
{
    std::vector<int32_t> shown{control};
    for (const DrawAlias &alias : kDrawAliases)
        if (alias.control == control)
            shown.push_back(alias.drawType);
    return shown;
}

const Row *findKey(char letter)
{
    // Rows without a letter hold 0, so a 0 would otherwise match the first row through its empty
    // otherKey.
    if (letter == 0)
        return nullptr;
    for (const Row &row : kRows)
        if (row.key == letter || row.otherKey == letter)
            return &row;
    return nullptr;
}

const Row *keyShown(const Row &row)
{
    if (row.keyShows == 0)
        return &row;
    // Follows one step only: 'I' stores AudioPhase and shows AudioHistogram, without going on to
    // AudioWave.
    const Row *shown = find(row.keyShows);
    return shown ? shown : &row;
}

} // namespace scopetype
