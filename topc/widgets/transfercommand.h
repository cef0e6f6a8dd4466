#pragma once

#include "topc/widgets/mainviewstate.h"

#include <QList>

class QWidget;
class clsITunesDB;

namespace topc {

// The main window's Transfer command (To PC, the context menu's Transfer..., a double-click set to
// "transfer"): opens the Copy to PC window, or brings the open one to the front, with the folder
// piece for the selection. `mainView` is asked now and again when Transfer is pressed. Returns
// false when the selection was refused (the all-songs list with other playlists).
bool runTransferCommand(QWidget *parent, clsITunesDB &db, const MainViewProvider &mainView);

// The main window's "Create Winamp-type playlist": asks for the file and writes the songs' M3U
// playlist. True when the file was written.
bool runM3UExportCommand(QWidget *parent, clsITunesDB &db, const QList<qint32> &songs);

// The Copy to PC window while it is open, else null.
QWidget *openCopyToPCWindow();

}  // namespace topc
