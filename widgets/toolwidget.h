#pragma once

// Base of the program's floating tool windows ("Scope Config", "Audio
// Routing"). It gives a tool window its frame (title bar, system menu and
// close button, no minimise or maximise), a dark background and the saving
// of its geometry and visibility in the application settings, under a group
// named after the window.
//
// Contract: GUI thread only; owned by its parent widget. The owner calls
// closing() once when the application closes; a derived window that keeps
// more state overrides closing() and calls the base's (or writes the same
// two keys itself). The window reads its "geometry" and "visible" back in
// its own constructor (restoreState() helps with that). Key presses and
// releases that reach the window are published through postKeyEvent without
// being consumed; showing and hiding are published through trackVisible.

#include <QRect>
#include <QString>
#include <QWidget>

class QToolWidget : public QWidget
{
    Q_OBJECT
public:
    QToolWidget(QString name, QWidget *parent);

    QString name() const { return m_name; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Writes "geometry" and "visible" under the window's settings group.
    virtual void closing();

    // Reads back what closing() wrote: the geometry (when stored and not
    // empty) is applied; the stored visibility is returned (false when none).
    bool restoreState();

signals:
    void trackVisible(QString name, bool visible);
    void postKeyEvent(QObject *watched, QEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_name;
    // True only while the constructor sets the flags and the title.
    bool m_constructing = false;
};
