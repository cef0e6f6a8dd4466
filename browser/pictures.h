#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, drawn at run time: no image files to ship or to lose.
namespace pictures {

QIcon playlistLarge();   // a folder with a musical note, for the large-icon mode
QIcon playlistSmall();   // a folder
QIcon song();            // a document with a musical note
QIcon sortAscending();   // a small downward-pointing triangle
QIcon sortDescending();  // a small upward-pointing triangle
// The 32 x 32 toolbar picture of the button with `key` ("back", "forward", "ToPC", ...).
QIcon toolbar(const QString &key);
QPixmap searchPanel();   // 64 x 64, beside the search panel's heading

}  // namespace pictures
