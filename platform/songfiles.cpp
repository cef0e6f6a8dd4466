/*
 * Checks song files against the iPod's music folder before they are deleted or written. Each path
 * is judged by lstat, so a link is seen as a link and not as its target. Containment is judged on
 * canonical paths, so a link higher up cannot lead outside.
 */
#include "platform/songfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

bool isBelow(const QString &realPath, const QString &realFolder)
{
    // The added slash keeps siblings that share a prefix out: "/m/Music2/a" does not start with
    // "/m/Music/". An empty folder contains nothing.
    return !realFolder.isEmpty() && realPath.startsWith(realFolder + QLatin1Char('/'));
}

}  // namespace

QString realPathOf(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

QString refusalToDeleteSongFile(const QString &path, const QString &realMusicFolder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("it cannot be found");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (!isBelow(realPathOf(path), realMusicFolder))
        return QStringLiteral("it does not lie in the iPod's music folder");
    return {};
}

QString linkOnTheWay(const QString &root, const QString &path)
{
    const QString cleaned = QDir::cleanPath(root);
    // Dropping one trailing slash lets `base + '/'` be a plain prefix test, also for a root of
    // "/".
    const QString base = cleaned.endsWith(QLatin1Char('/')) ? cleaned.chopped(1) : cleaned;
    if (!path.startsWith(base + QLatin1Char('/')))
        return path;  // not below the root at all: as bad as a link
    const QStringList components = path.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = base;
    // `i + 1 < size` stops before the last component, which is the file itself and is judged by
    // the caller.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        walked += QLatin1Char('/') + components.at(i);
        struct stat info {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0)
            return {};  // missing from here on: nothing below it can be a link yet
        if (S_ISLNK(info.st_mode))
            return walked;
    }
    return {};
}

QString refusalToWriteSongFile(const QString &path, const QString &realMusicFolder)
{
    const QFileInfo info(path);
    // The appended slash lets a file directly in the music folder pass: its folder gives
    // "/m/Music/", which starts with "/m/Music/". A missing folder gives "/" and fails.
    if (!isBelow(realPathOf(info.absolutePath()) + QLatin1Char('/'), realMusicFolder))
        return QStringLiteral("its folder does not lie in the iPod's music folder");
    struct stat existing {};
    // Any result but "no such entry" refuses, so a dangling link or an entry that cannot be looked
    // at also counts as existing.
    if (::lstat(QFile::encodeName(path).constData(), &existing) == 0 || errno != ENOENT)
        return QStringLiteral("a file of that name exists");
    return {};
}

}  // namespace platform
