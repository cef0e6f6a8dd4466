/*
 * Writes an M3U file for songs named by index or for whole playlists. --playlists is recognised
 * only as the first argument. FILE is made absolute against the current folder before the file is
 * written.
 */
#include "cli/m3ucommand.h"

#include "cli/cliitems.h"
#include "topc/m3uexport.h"

#include <QFileInfo>

int m3uCommand(clsITunesDB &db, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList rest = args;
    const bool playlists = !rest.isEmpty() && rest.first() == QLatin1String("--playlists");
    if (playlists)
        rest.removeFirst();
    // A FILE that starts with "--" is refused, which also catches a repeated --playlists or any
    // unknown option.
    if (rest.isEmpty() || rest.first().startsWith(QLatin1String("--"))) {
        err << "usage: tarvex-cli [--ipod ROOT] m3u [--playlists] FILE ITEM...\n";
        return 2;
    }
    QString error;
    const std::optional<QList<qint32>> items = parseItems(db, rest.mid(1), playlists, &error);
    if (!items) {
        err << error << '\n';
        return 2;
    }
    const QString path = QFileInfo(rest.first()).absoluteFilePath();
    const QList<qint32> songs = songsOfItems(db, *items, playlists);
    qsizetype written = 0;
    if (!writeM3UPlaylist(path, db, songs, &error, {}, &written)) {
        err << "Cannot write " << path << ": " << error << '\n';
        return 1;
    }
    // Only the songs that got a line count; the others are told apart.
    out << path << ": " << written << " songs" << '\n';
    // Songs with no line are counted from the difference: 10 songs with 7 written reports 3. The
    // exit code stays 0.
    if (written < songs.size())
        err << songs.size() - written << " songs name no file on the iPod and got no line." << '\n';
    return 0;
}
