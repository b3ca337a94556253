#pragma once

// A quadrant's scope type as the remote fronts set it: stored under
// "quadrants/quad<c><r>/type", where the layout reads it back, and shown
// through the window's show slot of that type. GUI thread only: the HTTP
// and front-panel threads reach it through the window's gate, so no other
// thread writes the layout's settings.

class QObject;

class PanelScopeType
{
public:
    // showTarget: receiver of the show slots (column, row); may be null.
    explicit PanelScopeType(QObject *showTarget) : m_showTarget(showTarget) {}

    void store(int column, int row, int type) const;
    // Calls the named show slot with the quadrant.
    void show(int column, int row, const char *slot) const;
    // Stores the type, then shows it.
    void apply(int column, int row, int type, const char *slot) const;

private:
    QObject *m_showTarget;
};
