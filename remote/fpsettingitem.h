#pragma once

// One setting of a front-panel settings menu: binds a display option of one
// scope panel (column, row) to a menu-value item id. It reads the option's
// state when it is placed in a menu, steps it on a key and hands every
// change to its callback at once, and draws itself as one 20-character
// display row. Used only by the front-panel thread; copyable.

#include <QString>
#include <QStringList>

#include <cstdint>

class CFPSettingItem
{
public:
    using BoolCallback = bool (*)(unsigned int id, int column, int row, bool value);
    using IntCallback = int (*)(unsigned int id, int column, int row, int value);
    using FloatCallback = float (*)(unsigned int id, int column, int row, float value);

    enum Type : uint32_t { Switch = 0, Number = 1, Fraction = 2, List = 3 };

    // A query bit ORed into the id: the callback only answers the state.
    static constexpr unsigned int kQuery = 0x40000000u;
    static constexpr int kNumberMin = 0;
    static constexpr int kNumberMax = 100;

    CFPSettingItem(uint32_t id, const QString &label, BoolCallback callback);
    CFPSettingItem(uint32_t id, const QString &label, int range, IntCallback callback);
    CFPSettingItem(uint32_t id, const QString &label, float initial, FloatCallback callback);
    CFPSettingItem(uint32_t id, const QString &label, const QStringList &choices,
                   IntCallback callback);
    virtual ~CFPSettingItem() = default;
    CFPSettingItem(const CFPSettingItem &) = default;
    CFPSettingItem &operator=(const CFPSettingItem &) = default;

    virtual void setXY(int column, int row);
    int incrementItem();
    int decrementItem();
    // Writes positions 0-19 of a display row.
    void drawItem(char *row) const;

    Type type() const { return m_type; }
    uint32_t id() const { return m_id; }
    int value() const { return m_value; }
    float fraction() const { return m_fraction; }

private:
    int send();

    QString m_label;
    uint32_t m_id = 0;
    int32_t m_count = 0;
    int32_t m_value = 0;
    float m_fraction = 0.0f;
    QStringList m_choices;
    int32_t m_column = 0;
    int32_t m_row = 0;
    BoolCallback m_boolCallback = nullptr;
    IntCallback m_intCallback = nullptr;
    FloatCallback m_floatCallback = nullptr;
    Type m_type = Switch;
};
