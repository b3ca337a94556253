#pragma once

// The main window's event viewer: the "Events" command opens the board's
// running log, or a chosen CSV file. The window keeps the one open viewer;
// the controller replaces it. A new viewer opens where the last one was
// when that still lies on a screen, else centred on the main window's
// screen, never larger than that screen: without a window manager nothing
// else places it, and it would open at the screen's corner over the scopes.

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QEventView;
class QWidget;

class EventWindows
{
public:
    // view: the window's open viewer (null for none), replaced here;
    // dialogParent: parent of the file dialog; keepOnScreen: brings a new
    // viewer back onto a screen.
    EventWindows(QEventView *&view, QWidget *dialogParent, std::function<void(QWidget *)> keepOnScreen)
        : m_view(view), m_dialogParent(dialogParent), m_keepOnScreen(std::move(keepOnScreen))
    {
    }

    // The board's running log when it names an existing file, else a file
    // the user chooses.
    void open();
    // A CSV file the user chooses.
    void load();

private:
    void show(const QString &path);
    // Deletes the open viewer, keeping its geometry for the next one.
    void closeView();
    QRect openingGeometry(QSize wanted) const;

    QEventView *&m_view;
    QWidget *m_dialogParent;
    std::function<void(QWidget *)> m_keepOnScreen;
    QRect m_lastGeometry;
};
