/*
 * Builds the texts of the four status panels. The playlist view adds up the selected playlists'
 * stored totals, while the song view has the database sum the selected songs. songsOfPlaylists
 * joins playlists' song lists end to end.
 */
#include "browser/statusfigures.h"

#include "common/format.h"
#include "database/clsITunesDB.h"

QList<qint32> songsOfPlaylists(clsITunesDB &db, const QList<qint32> &playlists)
{
    QList<qint32> songs;
    for (qint32 playlist : playlists)
        songs += db.getPlaylist(playlist).songs;
    return songs;
}

StatusPanels playlistStatus(clsITunesDB &db, const QList<qint32> &selectedPlaylists)
{
    // Summed in 64 bits as each selected playlist's own length and size are added; an empty
    // selection gives 0 seconds and 0MB.
    qint64 seconds = 0;
    qint64 megabytes = 0;
    for (qint32 index : selectedPlaylists) {
        const clsPlaylist &playlist = db.getPlaylist(index);
        seconds += playlist.totalLength;
        megabytes += playlist.totalFileSize;
    }
    return {QStringLiteral("Total playlists: ") + QString::number(db.nbrIPodPlaylists),
            QStringLiteral("Selected: %1 playlists").arg(selectedPlaylists.size()),
            QStringLiteral("Play time: ") + formatHMS(seconds), QStringLiteral("Size: %1MB").arg(megabytes)};
}

StatusPanels songStatus(clsITunesDB &db, qint64 rowCount, const QList<qint32> &selectedSongs)
{
    // The first panel shows `rowCount` as given, whatever the selection holds.
    return {QStringLiteral("%1 songs").arg(rowCount), QStringLiteral("Selected: %1 songs").arg(selectedSongs.size()),
            QStringLiteral("Play time: ") + formatHMS(db.sumSongLength(selectedSongs)),
            QStringLiteral("Size: %1MB").arg(db.sumSongFileSize(selectedSongs))};
}
