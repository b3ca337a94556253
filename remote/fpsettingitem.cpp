/*
 * Keeps the value of one menu line, steps it and draws it, for four kinds of item: switch, number,
 * fraction and list. The constructor fixes the kind and its callback, and setXY then ties the item
 * to a panel and reads the current state of a switch or number. Each step changes the local value
 * first and passes it on through send, so setXY has to come before the first step or the change
 * goes to column 0, row 0. Drawing uses the local value alone and calls nothing.
 */
#include "fpsettingitem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSettingRowWidth = 20;
constexpr int kLabelWidth = 10;
constexpr int kNumberStep = 10;
constexpr float kFractionStep = 10.0f;
constexpr float kFractionMax = 100.0f;
const char *const kBrightnessLabel = "Brightness";
// A number item's starting value before its panel is known.
constexpr int kNumberStart = 41;

// Applied to answers from the callback as well as to steps, so a reply of 130 is kept as 100.
int clampNumber(int value)
{
    return std::clamp(value, CFPSettingItem::kNumberMin, CFPSettingItem::kNumberMax);
}

// Copies text into row[from..from+width), padded with spaces.
void put(char *row, int from, int width, const char *text)
{
    // Longer text is cut at the width, and no terminating zero is written, since the row is a
    // slice of a larger image and the next character belongs to someone else.
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < width; ++i)
        row[from + i] = i < length ? text[i] : ' ';
}

} // namespace

CFPSettingItem::CFPSettingItem(uint32_t id, const QString &label, BoolCallback callback)
    : m_label(label), m_id(id), m_count(1), m_boolCallback(callback), m_type(Switch)
{
    // The state is read by setXY, once the panel is known: a read for no
    // panel would only cost a round trip to the GUI thread.
}

// The label is compared whole, so only the exact text "Brightness" starts at 0. Without a callback
// the start value stays until a key changes it.
CFPSettingItem::CFPSettingItem(uint32_t id, const QString &label, int range, IntCallback callback)
    : m_label(label), m_id(id), m_count(range), m_intCallback(callback), m_type(Number)
{
    // The panel is not known yet: setXY reads the real state.
    m_value = label == QLatin1String(kBrightnessLabel) ? 0 : kNumberStart;
}

CFPSettingItem::CFPSettingItem(uint32_t id, const QString &label, float initial,
                               FloatCallback callback)
    : m_label(label), m_id(id), m_count(static_cast<int32_t>(initial)), m_fraction(initial),
      m_floatCallback(callback), m_type(Fraction)
{
    if (m_floatCallback)
        m_fraction = m_floatCallback(m_id | kQuery, 0, 0, -1.0f);
}

CFPSettingItem::CFPSettingItem(uint32_t id, const QString &label, const QStringList &choices,
                               IntCallback callback)
    : m_label(label), m_id(id), m_count(choices.size()), m_choices(choices),
      m_intCallback(callback), m_type(List)
{
}

// The query bit makes these calls reads, so placing an item changes nothing on the panel; the
// false and -1 are only fillers. List and fraction items just take over the position.
void CFPSettingItem::setXY(int column, int row)
{
    m_column = column;
    m_row = row;
    if (m_type == Switch && m_boolCallback)
        m_value = m_boolCallback(m_id | kQuery, column, row, false) & 0xFF;
    else if (m_type == Number && m_intCallback)
        m_value = clampNumber(m_intCallback(m_id | kQuery, column, row, -1));
}

// Passes the item's value to the callback of its kind and returns the answer as an int, a
// fraction's being cut to its whole part. Without a callback the result is 0.
int CFPSettingItem::send()
{
    switch (m_type) {
    case Switch:
        return m_boolCallback ? m_boolCallback(m_id, m_column, m_row, m_value != 0) : 0;
    case Number:
    case List:
        return m_intCallback ? m_intCallback(m_id, m_column, m_row, m_value) : 0;
    case Fraction:
        return m_floatCallback ? static_cast<int>(m_floatCallback(m_id, m_column, m_row, m_fraction))
                               : 0;
    }
    return 0;
}

int CFPSettingItem::incrementItem()
{
    switch (m_type) {
    case Switch: m_value = m_value == 0 ? 1 : 0; break;
    // The clamp makes steps near a limit shorter, so they do not always reverse: 91 goes up to
    // 100, and the next step down gives 90.
    case Number: m_value = clampNumber(m_value + kNumberStep); break;
    case Fraction:
        if (m_fraction < kFractionMax)
            m_fraction += kFractionStep;
        break;
    case List:
        // Stepping past the last choice returns to the first: with three choices, 2 becomes 0. The
        // check avoids a division by zero for an empty list.
        if (m_count > 0)
            m_value = (m_value + 1) % m_count;
        break;
    }
    return send();
}

int CFPSettingItem::decrementItem()
{
    switch (m_type) {
    case Switch: m_value = m_value == 0 ? 1 : 0; break;
    case Number: m_value = clampNumber(m_value - kNumberStep); break;
    case Fraction: m_fraction = m_fraction < kFractionStep ? 0.0f : m_fraction - kFractionStep; break;
    case List:
        if (m_count > 0)
            m_value = (m_value + m_count - 1) % m_count;
        break;
    }
    return send();
}

void CFPSettingItem::drawItem(char *row) const
{
    if (!row)
        return;
    // The temporary byte array lives until the end of this statement, which is long enough because
    // put copies the characters.
    put(row, 0, kLabelWidth, m_label.left(kLabelWidth).toLatin1().constData());
    char text[64];
    switch (m_type) {
    case Switch:
        row[10] = ' ';
        put(row, 11, 9, m_value ? "     True" : "    False");
        break;
    case Number:
        row[10] = row[11] = ' ';
        std::snprintf(text, sizeof text, "%7d", clampNumber(m_value));
        put(row, 13, 7, text);
        break;
    case Fraction:
        row[10] = ' ';
        std::snprintf(text, sizeof text, "       %f", static_cast<double>(m_fraction));
        put(row, 11, 9, std::string(text).substr(0, 9).c_str());
        break;
    case List:
        if (m_value < 0 || m_value >= m_choices.size())
            return;
        // Cuts the choice to seven characters and pads shorter ones on the right, so text meant to
        // sit at the right edge has to bring its own leading blanks.
        std::snprintf(text, sizeof text, "  %-7.7s",
                      m_choices.at(m_value).toLatin1().constData());
        put(row, 11, 9, text);
        break;
    }
    static_assert(kSettingRowWidth == 20, "a display row has 20 characters");
}
