#pragma once

// The event-log viewer. This least viewer is what the main window opens on
// an event file until the viewer itself exists.

#include <QWidget>

class QEventView : public QWidget
{
    Q_OBJECT
public:
    QEventView(QString path, QWidget *parent);

    QString path() const { return m_path; }

private:
    QString m_path;
};
