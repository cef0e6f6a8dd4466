#pragma once

#include <QStringList>
#include <QTextStream>

class clsITunesDB;

// m3u [--playlists] FILE ITEM...: writes an M3U playlist naming the songs' files on the iPod.
int m3uCommand(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err);
