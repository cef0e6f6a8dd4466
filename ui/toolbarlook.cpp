/*
 * Applies the shared toolbar settings in one call, so styled toolbars look alike.
 */
#include "ui/toolbarlook.h"

#include <QToolBar>

void styleToolbar(QToolBar &bar)
{
    bar.setMovable(false);
    bar.setFloatable(false);
    bar.setIconSize(QSize(32, 32));
    bar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar.setContextMenuPolicy(Qt::PreventContextMenu);
}
