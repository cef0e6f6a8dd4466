/*
 * Builds the main window's toolbar from the button table below, in table order. Each entry becomes
 * a QAction owned by the window, named by its key, with its picture, caption and tool tip, and is
 * added straight to the bar. The "view" entry is instead the default action of a QToolButton with
 * a three-item drop-down menu, and those item actions are returned separately in viewItems so the
 * window can connect them.
 */
#include "browser/maintoolbar.h"

#include "ui/pictures.h"
#include "ui/toolbarlook.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Captions end in the blanks that space the buttons out.
struct ToolbarButton {
    const char *caption;
    const char *key;
    const char *toolTip;
    // True makes the action checkable, so the button stays down until clicked again.
    bool toggle;
};
constexpr ToolbarButton kToolbarButtons[] = {
    {"Back   ", "back", "Return to previous screen", false},
    {"Forward  ", "forward", "Return to next screen", false},
    {"To PC   ", "ToPC", "Copy selected music to your computer", false},
    {"To iPod    ", "ToIPod", "Copy music onto your iPod", false},
    {"Delete   ", "delete", "Delete selected music from your iPod", false},
    {"Search   ", "search", "Search for music on your iPod", true},
    {"Media Player", "MediaPlayer", "Display currently playing music", true},
    {"View     ", "view", "Select a different view", false},
};

}  // namespace

MainToolbar buildMainToolbar(QMainWindow &window)
{
    MainToolbar toolbar;
    toolbar.bar = window.addToolBar(QStringLiteral("Toolbar1"));
    toolbar.bar->setObjectName(QStringLiteral("Toolbar1"));
    styleToolbar(*toolbar.bar);

    for (const ToolbarButton &button : kToolbarButtons) {
        const QString key = QString::fromLatin1(button.key);
        auto *action = new QAction(pictures::toolbar(key), QString::fromLatin1(button.caption), &window);
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(button.toolTip));
        action->setCheckable(button.toggle);
        toolbar.buttons << action;
        // The action is appended to buttons before this test, so buttons keeps the table's
        // left-to-right order, "view" included.
        if (key != QLatin1String("view")) {
            toolbar.bar->addAction(action);
            continue;
        }
        auto *menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("viewMenu"));
        // Each item's second string becomes its object name, which is the key the window receives
        // for that item.
        const std::pair<const char *, const char *> items[] = {
            {"Icon View", "icon"}, {"List View", "list"}, {"Details View", "columns"}};
        for (const auto &[caption, itemKey] : items) {
            QAction *item = menu->addAction(QString::fromLatin1(caption));
            item->setObjectName(QString::fromLatin1(itemKey));
            toolbar.viewItems << item;
        }
        auto *toolButton = new QToolButton(toolbar.bar);
        toolButton->setDefaultAction(action);
        toolButton->setMenu(menu);
        // With MenuButtonPopup, a click on the button's face triggers the "view" action and only
        // the arrow opens the menu.
        toolButton->setPopupMode(QToolButton::MenuButtonPopup);
        toolButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolButton->setIconSize(QSize(32, 32));
        toolbar.bar->addWidget(toolButton);
    }
    return toolbar;
}
