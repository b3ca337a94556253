#pragma once

// The main window's side of the HTTP remote: what the GUI thread publishes
// for the server's threads, the server's two callbacks, and the start and
// stop of the remote around the window's life.

#include <mediacmd.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class GuiGate;
class QWidget;
class RemoteWindow;

// Publishes the read-only status (panel count, panel types) for the HTTP
// threads, on a timer and after every command the GUI ran, and answers the
// server's callbacks against the window it was given.
class HttpRemote : public QObject
{
    Q_OBJECT
public:
    HttpRemote(RemoteWindow &window, GuiGate &gate, QObject *parent);
    ~HttpRemote() override;

    static int panelCount();
    static uint32_t drawType(int panel);
    // The remote the server's callbacks reach; null while there is none.
    static HttpRemote *current();

    GuiGate &gate() { return m_gate; }
    // Loads, initialises and starts the server with the two callbacks.
    void startServer();
    // Empty while the server serves; otherwise why the remote is off, in a
    // few words for the window ("port 1080 is in use by another program").
    static QString offReason();
    // When the remote is off, tells the user so and why in a box over
    // parent, and answers true (the web page has no server behind it).
    static bool explainOff(QWidget *parent);
    // The command interface: reads the request, runs it and hands the reply
    // text back in a buffer of the server's allocator.
    unsigned int httpCallback(char *request, char *&reply);
    // The media-command callback: previews from the screenshot slots,
    // everything else passed to the board on the GUI thread.
    unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd);

    // GUI thread: the layout is rebuilt for count panels on a later turn;
    // while a rebuild is queued another count only replaces its count, so
    // commands that come faster than the layout is rebuilt queue one
    // rebuild, not one each (a rebuild that carried several is logged).
    void queueDisplayCount(int count);

public slots:
    void publish();

private:
    RemoteWindow &m_window;
    GuiGate &m_gate;
    QTimer m_timer;
    int m_queuedCount = 0; // 0: no rebuild queued
    int m_queuedCommands = 0; // the commands the queued rebuild carries
};

// Creates the publisher; before the server starts. Commands pass while the
// window's gate is open.
HttpRemote *startHttpRemote(RemoteWindow &window, GuiGate &gate, QObject *parent);
// Stops the server (joining its threads); after the window's gate has
// closed (so no thread waits for the GUI) and before any member the
// callbacks use is destroyed.
void stopHttpRemote();
