#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testutil {

// The texts of `window` that its controls cut off: every visible label, button, check box, frame
// caption, drop-down list and borderless text box whose text needs more room than the control
// has. Each entry names the control and both widths. Empty when nothing is cut.
QStringList clippedTexts(QWidget *window);

// Saves a picture of `widget` as `name` in TARVEX_SHOT_DIR when that is set (to look at), else in
// a temporary folder; fails the test when the picture cannot be made.
void saveShot(QWidget *widget, const QString &name);

}  // namespace testutil
