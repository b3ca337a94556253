#pragma once

// The "Scope Config" tool window. This least window keeps the panel count of
// the layout and each quadrant's stored scope type, numbers the quadrants a
// layout shows, and reports a new layout to the main window; the option
// tiles come with the scope layout itself. GUI thread only.

#include "scopeparam.h"

#include <QWidget>

class QControlGroup;

class QScopeConfig : public QWidget
{
    Q_OBJECT
public:
    QScopeConfig(QString title, QWidget *parent);

    // Stores geometry and visibility before the program closes.
    virtual void closing();

    // Panel count of the current layout.
    int m_displayCount = 2;

    // The quadrant's options; *displayIndex gets the panel that shows it,
    // left unchanged when the layout does not show the quadrant.
    QScopeParamList scopeParams(int column, int row, int *displayIndex);
    // The options of the quadrant shown as panel displayIndex.
    QScopeParamList scopeParams(int displayIndex, int *outIndex);

    QControlGroup *optionGroup() const { return m_optionGroup; }

signals:
    void updateCount();
    void scopeTypeChanged();

public slots:
    void onDisplay1();
    void onDisplay2();
    void onDisplay4();
    void onDisplay6();

private:
    void createDefaults();
    void setLayout(int count);
    QScopeParamList quadrantParams(int column, int row) const;

    QControlGroup *m_optionGroup = nullptr;
};
