#pragma once

// A quadrant's scope type shown through the window's show slot of that type,
// as the keys and the remote fronts do once the type is stored
// (QuadrantStore::storeType). GUI thread only: the HTTP and front-panel
// threads reach it through the window's gate.

class QObject;

class PanelScopeType
{
public:
    // showTarget: receiver of the show slots (column, row); may be null.
    explicit PanelScopeType(QObject *showTarget) : m_showTarget(showTarget) {}

    // Calls the named show slot with the quadrant.
    void show(int column, int row, const char *slot) const;

private:
    QObject *m_showTarget;
};
