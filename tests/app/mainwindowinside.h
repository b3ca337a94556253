#pragma once

// White-box tests reach the main window's private part through the friend
// the window names.

#include "mainwindow.h"

struct MainWindowInside {
    static MainWindowMembers &of(MainWindow &window) { return window; }
};

inline MainWindowMembers &inside(MainWindow &window)
{
    return MainWindowInside::of(window);
}
