#include "topc/m3uexport.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"

#include <QDir>
#include <QSaveFile>

QStringList m3uLines(clsITunesDB &db, const QList<qint32> &songs, const KeepResponsive &keepResponsive)
{
    QStringList lines;
    lines.reserve(songs.size());
    const QString root = db.ipodRoot();
    for (qint32 index : songs) {
        if (keepResponsive)
            keepResponsive();
        if (const std::optional<QString> path = platform::resolveIPodPath(root, db.getSong(index).filename))
            lines.append(QDir::cleanPath(*path));
    }
    return lines;
}

bool isUsableM3UPath(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

bool writeM3UPlaylist(const QString &path, clsITunesDB &db, const QList<qint32> &songs, QString *error,
                      const KeepResponsive &keepResponsive)
{
    if (error)
        error->clear();
    if (!isUsableM3UPath(path))
        return false;
    QString text;
    for (const QString &line : m3uLines(db, songs, keepResponsive))
        text += line + QLatin1String("\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
