#pragma once

#include <QStringList>
#include <QTextStream>

class clsITunesDB;

// copy [--template T] [--existing skip|overwrite] [--itunes-xml] [--playlists] FOLDER ITEM...
// Copies songs (or whole playlists, each into a sub-folder named by its title) to FOLDER.
int copyCommand(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err);
