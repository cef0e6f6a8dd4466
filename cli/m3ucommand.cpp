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
    if (!writeM3UPlaylist(path, db, songs, &error)) {
        err << "Cannot write " << path << ": " << error << '\n';
        return 1;
    }
    out << path << ": " << songs.size() << " songs" << '\n';
    return 0;
}
