#pragma once

#include "browser/maincommands.h"
#include "browser/toolbarstate.h"

#include <QList>
#include <QString>

#include <array>

class QAction;

// The buttons and menu items of each command, and whether something carries the command out. A
// control is enabled when its command is available and the view allows it; an unavailable
// command's controls say so in their tool tips. Every command starts unavailable.
class CommandControls {
public:
    // `control` gives `command`; while the command is available it shows `toolTip` (empty: the
    // caption, as any menu item does).
    void add(MainCommand command, QAction *control, const QString &toolTip = QString());
    void setAvailable(MainCommand command, bool available);
    bool isAvailable(MainCommand command) const;
    // Enables the controls for the view's state: "To iPod" and "Delete" follow it, the others
    // only their command.
    void apply(const ToolbarState &state) const;

private:
    struct Control {
        QAction *action;
        QString toolTip;
    };

    std::array<QList<Control>, kMainCommandCount> m_controls;
    std::array<bool, kMainCommandCount> m_available{};
};
