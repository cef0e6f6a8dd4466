/*
 * Turns ITEM arguments into song indices or playlist slots, each checked against the database's
 * counts, and expands playlist slots into their songs in order. parseItems is meant to run first,
 * because songsOfItems does no checking of its own.
 */
#include "cli/cliitems.h"

#include "database/clsITunesDB.h"

std::optional<QList<qint32>> parseItems(clsITunesDB &db, const QStringList &args, bool playlists, QString *error)
{
    QList<qint32> items;
    // The valid range is 0 to count - 1: with 3 playlists, "2" passes, while "3", "-1" and "x" all
    // fail at the first bad argument.
    const qint32 count = playlists ? db.nbrIPodPlaylists : db.nbrIPodSongs;
    for (const QString &arg : args) {
        bool ok = false;
        const qint32 item = arg.toInt(&ok);
        if (!ok || item < 0 || item >= count) {
            *error = playlists ? QStringLiteral("No playlist has the slot %1.").arg(arg)
                               : QStringLiteral("No song has the index %1.").arg(arg);
            return std::nullopt;
        }
        items.append(item);
    }
    return items;
}

QList<qint32> songsOfItems(clsITunesDB &db, const QList<qint32> &items, bool playlists)
{
    if (!playlists)
        return items;
    QList<qint32> songs;
    for (qint32 slot : items)
        songs += db.getPlaylist(slot).songs;
    return songs;
}
