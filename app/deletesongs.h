#pragma once

#include <QList>

class QWidget;
class clsITunesDB;

// The Delete command behind the update guard: asks before deleting the `songs` (song indices)
// from the iPod, then removes their records and files, reporting each step in the progress window
// (owned by `owner`, the window that gave the command).
// False when the program must end: the database could not be read again after the swap (the user
// has been told why, as after a failed start-up read).
bool deleteSelectedSongs(clsITunesDB &db, QList<qint32> songs, QWidget *owner = nullptr);
