#pragma once

#include <QList>
#include <QString>

#include <array>

class clsITunesDB;

// The songs of the given playlists, one playlist after the other in the order given; nothing is
// removed, so a song in two of them is listed twice.
QList<qint32> songsOfPlaylists(clsITunesDB &db, const QList<qint32> &playlists);

// The four status panels' texts.
using StatusPanels = std::array<QString, 4>;

// Playlist view: the totals of the selected playlists (their own totals are whole megabytes).
StatusPanels playlistStatus(clsITunesDB &db, const QList<qint32> &selectedPlaylists);
// Song view: `rowCount` rows are shown; the size is brought to whole megabytes after every song.
StatusPanels songStatus(clsITunesDB &db, qint64 rowCount, const QList<qint32> &selectedSongs);

