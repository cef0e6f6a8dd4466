#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, drawn at run time: no image files to ship or to lose. Toolbar and
// menu pictures come from the desktop's icon theme where it has them.
namespace pictures {

QIcon playlistLarge();   // a folder with a musical note, for the large-icon mode
QIcon playlistSmall();   // a folder
QIcon song();            // a document with a musical note
QIcon sortAscending();   // a small downward-pointing triangle
QIcon sortDescending();  // a small upward-pointing triangle
// The toolbar picture of the button with `key` ("back", "forward", "ToPC", ..., and the Copy to iPod
// window's "import", "addFile", "addFolder", "remove"): the desktop's
// icon theme's where it has a fitting one, else our own 32 x 32 drawing.
QIcon toolbar(const QString &key);
QIcon drawnToolbar(const QString &key);
// The theme's picture for a menu item ("exit", "options", "about"); none when it has no fitting one.
QIcon menu(const QString &key);
// The program's icon: the installed "tarvex" icon, or the same drawing.
QIcon program();
QPixmap searchPanel();   // 64 x 64, beside the search panel's heading

}  // namespace pictures
