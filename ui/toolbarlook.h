#pragma once

class QToolBar;

// The look the program's toolbars share: fixed in place, 32-pixel pictures with their captions
// under them, no context menu.
void styleToolbar(QToolBar &bar);
