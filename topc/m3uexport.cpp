/*
 * Turns a list of song indexes into the absolute paths of their files on the iPod and writes those
 * paths as one playlist file. m3uLines resolves each song against the root, and writeM3UPlaylist
 * checks the target, gathers the lines and writes them through QSaveFile, so the file that stood
 * there is replaced only once the new text is committed.
 */
#include "topc/m3uexport.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QStringList m3uLines(clsITunesDB &db, const QList<qint32> &songs, const platform::KeepResponsive &keepResponsive)
{
    QStringList lines;
    lines.reserve(songs.size());
    // Absolute, so the playlist plays from wherever it is opened, also after a relative root.
    const QString root = QFileInfo(db.ipodRoot()).absoluteFilePath();
    for (qint32 index : songs) {
        if (keepResponsive)
            keepResponsive();
        // A song whose path does not resolve is skipped, so the result can hold fewer lines than
        // `songs`.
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
                      const platform::KeepResponsive &keepResponsive, qsizetype *linesWritten)
{
    // Both outputs are reset first, so an unusable path returns false with zero lines and an empty
    // error.
    if (linesWritten)
        *linesWritten = 0;
    if (error)
        error->clear();
    if (!isUsableM3UPath(path))
        return false;
    QString text;
    const QStringList lines = m3uLines(db, songs, keepResponsive);
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    QSaveFile file(path);
    // The first of open, write or commit to fail supplies errorString.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (linesWritten)
        *linesWritten = lines.size();
    return true;
}
