#pragma once

#include <QList>
#include <QStringList>

#include <optional>

class clsITunesDB;

// The ITEM arguments of copy and m3u: song indices (as `songs` lists them) or, with --playlists,
// playlist slots (as `playlists` lists them). Nothing when one names no song or playlist
// (`error` says which).
std::optional<QList<qint32>> parseItems(clsITunesDB &db, const QStringList &args, bool playlists, QString *error);

// The songs of the items: the songs themselves, or each playlist's songs, playlist after playlist.
QList<qint32> songsOfItems(clsITunesDB &db, const QList<qint32> &items, bool playlists);
