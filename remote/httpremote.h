#pragma once

// The main window's side of the HTTP remote: what the GUI thread publishes
// for the server's threads, and the start and stop of the remote around
// the window's life.

#include <QObject>
#include <QTimer>

#include <cstdint>

class MainWindow;

// Publishes the read-only status (panel count, panel types) for the HTTP
// threads, on a timer and after every command the GUI ran.
class HttpRemote : public QObject
{
    Q_OBJECT
public:
    explicit HttpRemote(MainWindow *window);

    static int panelCount();
    static uint32_t drawType(int panel);

public slots:
    void publish();

private:
    MainWindow *m_window;
    QTimer m_timer;
};

// Creates the publisher; before the server starts. Commands pass while the
// window's gate is open.
void startHttpRemote(MainWindow *window);
// Stops the server (joining its threads); after the window's gate has
// closed (so no thread waits for the GUI) and before any member the
// callbacks use is destroyed.
void stopHttpRemote();
