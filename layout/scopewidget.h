#pragma once

// One tile of the "Scope Config" window's map of the six output quadrants
// (three columns by two rows). It shows the title of the scope type stored
// for its quadrant and whether it is the selected quadrant, and asks to be
// selected with clicked(column, row). The owning window keeps at most one
// tile selected and positions the tiles itself. GUI thread only.

#include <QString>
#include <QWidget>

class QScopeWidget : public QWidget
{
    Q_OBJECT
public:
    QScopeWidget(int id, int column, int row, QWidget *parent);

    // Titles the tile with the scope type's name; unknown types give "N/A".
    void setQuadType(int type);
    // Stores the state and repaints; emits clicked only when selected and
    // notify are both true.
    void setSelected(bool selected, bool notify);
    // The quadrant's settings group, "quad" + column + row.
    QString quadGroup() const;

    // The scope type's title ("N/A" for anything that is not a scope type).
    static QString typeTitle(int type);

    int id() const { return m_id; }
    int column() const { return m_column; }
    int row() const { return m_row; }
    bool selected() const { return m_selected; }
    QString title() const { return m_title; }

signals:
    void clicked(int column, int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_id;
    int m_column;
    int m_row;
    bool m_selected = false;
    QString m_title;
};
