#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QMainWindow;
class QToolBar;

// The main window's toolbar Toolbar1 as the user sees it: eight buttons with their captions,
// pictures and tool tips, "search" and "MediaPlayer" toggles, "view" with its drop-down menu
// (viewMenu). Each action's object name is its key; what a click does is the window's.
struct MainToolbar {
    QToolBar *bar = nullptr;
    QList<QAction *> buttons;    // left to right
    QList<QAction *> viewItems;  // "icon", "list", "columns"
};

MainToolbar buildMainToolbar(QMainWindow &window);
