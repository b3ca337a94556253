#pragma once

// The per-quadrant option store of the scope layout. Six quadrants (column
// 0..2, row 0..1) each keep their scope type and about ninety display options
// in the application settings, group "quadrants", sub-group "quad<c><r>", so
// the layout survives restarts and travels in presets. The store reads and
// writes through the program's open settings object (settingsvmo.h), which
// shares its values with every other settings object of the file, so writes
// made elsewhere in the program (HTTP, front panel, presets) are seen at
// once; its writes reach the file a fifth of a second later.
//
// The store addresses quadrants by column and row; whether a quadrant exists
// (has a tile in the window) is asked of the injected lookup, so the store
// runs without widgets. Any thread may call it; it holds no state of its own
// besides the lookup.

#include "scopeparam.h"

#include <QPair>
#include <QPoint>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QuadrantStore
{
public:
    using TileLookup = std::function<bool(int column, int row)>;
    using Defaults = QVector<QPair<QString, QVariant>>;

    explicit QuadrantStore(TileLookup tileExists);

    // The 91 option keys, "type" first, in their fixed order.
    static const QStringList &allItems();
    // The 77 seeded defaults, in key order.
    static const Defaults &defaults();
    // The default of one key; invalid when it has none.
    static QVariant defaultOf(const QString &key);
    // Values stored with a type when a quadrant first gets it (seeding) or
    // when the user chooses it.
    static Defaults typePresets(int type);
    // The default scope type of each quadrant in seeding order 00, 10, 20, 01, 11, 21.
    static int defaultType(int position);
    static QString quadGroup(int column, int row);

    // Seeds what is missing; never overwrites. Returns true when the settings
    // held no layout yet (count 6 and last quadrant "00" were written).
    bool createDefaults() const;

    // Writes one key with the exclusive-group rule: true under one key of a
    // group writes false under the group's other keys first.
    void setScopeValue(const QString &key, const QVariant &value, int column, int row) const;
    QVariant scopeValue(const QString &key, int column, int row) const;
    // A quadrant's scope type as the keys and the remote fronts choose it:
    // the one write of "type" besides the seeding and the configuration
    // window's, made on a settings object of its own so that it reaches the
    // file at once.
    static void storeType(int column, int row, int type);
    // Rewrites every key but "type" with its default (invalid for none).
    void setToDefaultValues(int column, int row) const;

    // "quad" with QPoint(column, row), then every key of allItems with its
    // stored value; empty when there is no such tile. displayIndex receives
    // the quadrant's panel in a layout of count panels (left alone when the
    // layout does not show it).
    QScopeParamList scopeParams(int column, int row, int count, int *displayIndex) const;
    // The list of the quadrant shown as panel displayIndex.
    QScopeParamList scopeParamsOfPanel(int displayIndex, int count, int *outIndex) const;
    // One key of that quadrant, and the quadrant; false (nothing read) when
    // its list would be empty.
    bool panelValue(int displayIndex, int count, const QString &key, QPoint *quad, QVariant *value) const;

private:
    static void write(QSettings &settings, const QString &key, const QVariant &value);
    QScopeParamList paramsOf(int column, int row) const;

    TileLookup m_tileExists;
};

// Layout numbering: the panel that shows quadrant (column, row) in a layout
// of count panels; -1 when that layout does not show it; 0 for every
// quadrant of a count the layouts do not number (1 and edited values).
int panelOfQuadrant(int count, int column, int row);
// The quadrant shown as panel; false when the layout has no such panel.
// Counts the layouts do not number map every panel to quadrant 00.
bool quadrantOfPanel(int count, int panel, int *column, int *row);
// Panels a layout builds: the three-panel layout also shows quadrant 11.
int builtPanels(int count);

// The list's entry, case-sensitive.
bool isContainedIn(const QString &key, const QStringList &list);
