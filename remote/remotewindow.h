#pragma once

// What the remote fronts (the HTTP server's and the front panel's threads)
// need of the main window. The window's side implements it; the hosts in
// this folder get it at construction with the window's gate, and call it on
// the GUI thread only (through runOnGui/postToGui), except where a call says
// otherwise.

#include <cstdint>

class QObject;
class QWidget;

class RemoteWindow
{
public:
    virtual ~RemoteWindow() = default;

    // The window: where remote mouse positions are measured from.
    virtual QWidget *widget() = 0;
    // Receiver of the show slots named by the scope tables (column, row).
    virtual QObject *slotTarget() = 0;

    // The layout's panel count and the panels' draw-type words.
    virtual int displayCount() const = 0;
    virtual uint32_t panelType(int panel) const = 0;
    // Writes the count into the open Scope Config window and asks the
    // window to follow its stored count.
    virtual void setDisplayCount(int count) = 0;
    // Rebuilds the layout for count panels.
    virtual void applyDisplayCount(int count) = 0;
    // Selects the quadrant in the open Scope Config window.
    virtual void selectQuadrant(int column, int row) = 0;
    // Shows the hex data view in panel 0.
    virtual void showData() = 0;
    // A quadrant's scope type: stored where the layout reads it, and shown
    // through the named show slot (column, row).
    virtual void storeScopeType(int column, int row, int type) = 0;
    virtual void showScope(int column, int row, const char *slot) = 0;

    // The menu values shared with the front panel.
    virtual bool menuValueBool(unsigned int id, int column, int row, bool value) = 0;
    virtual int menuValueInt(unsigned int id, int column, int row, int value) = 0;
    virtual void menuButtonClicked(unsigned int id, int column, int row) = 0;
    // The same values as plain functions, which the front panel's menu
    // items keep (any thread; they wait for the GUI themselves).
    using MenuBoolFunction = bool (*)(unsigned int id, int column, int row, bool value);
    using MenuIntFunction = int (*)(unsigned int id, int column, int row, int value);
    virtual MenuBoolFunction menuBoolFunction() const = 0;
    virtual MenuIntFunction menuIntFunction() const = 0;

    // Any thread: whether the scope view exists, and the request for a new
    // screenshot of a slot (-1 for the whole view).
    virtual bool hasScopeView() const = 0;
    virtual void signalShot(int slot) = 0;
};
