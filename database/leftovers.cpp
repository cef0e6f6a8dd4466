#include "database/leftovers.h"

#include "database/clsITunesDB.h"
#include "database/databasetransaction.h"
#include "database/songlocations.h"
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/runtimefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <dirent.h>

namespace {

const QByteArray kJournalMark = "tarvex update journal";

// The names in `folder` (not followed when it is a link), read straight from the directory: song
// folders hold thousands of files, and only a few names are looked for.
QStringList entriesOf(const QString &folder)
{
    QStringList names;
    if (QFileInfo(folder).isSymLink())
        return names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strstr(entry->d_name, ".tarvex-"))
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

void cleanITunesFolder(const QString &folder, const QString &backupPath)
{
    for (const QString &name : entriesOf(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        // Names only this program makes: a link under one is removed itself, never followed.
        if ((name.startsWith(platform::kPartialCopyPrefix) || name.endsWith(DatabaseTransaction::kStagedSuffix))
            && (isRegularFile(path) || QFileInfo(path).isSymLink())) {
            platform::removeFileQuietly(path);
            continue;
        }
        if (!isRegularFile(path))
            continue;
        if (name.endsWith(DatabaseTransaction::kAsideSuffix)) {
            // The previous backup set aside during a swap: it is the backup again when the swap
            // never made a new one.
            const QString original = path.chopped(DatabaseTransaction::kAsideSuffix.size());
            if (original.compare(backupPath, Qt::CaseInsensitive) == 0 && !QFileInfo::exists(backupPath)) {
                platform::renameFileQuietly(path, backupPath);
            } else {
                platform::removeFileQuietly(path);
            }
        }
    }
}

void cleanSongFolders(const QString &music)
{
    for (int number = 0; number < kSongFolderCount; ++number) {
        const auto folder = platform::resolveIPodPath(music, QStringLiteral("F%1").arg(number, 2, 10, QLatin1Char('0')));
        if (!folder)
            continue;
        for (const QString &name : entriesOf(*folder)) {
            const QString path = *folder + QLatin1Char('/') + name;
            if (name.startsWith(platform::kPartialCopyPrefix) && isRegularFile(path))
                platform::removeFileQuietly(path);
        }
    }
}

void removeJournaledFiles(clsITunesDB &db, const QByteArray &journal)
{
    const QList<QByteArray> lines = journal.split('\n');
    QStringList paths;
    for (const QByteArray &line : lines.mid(1)) {
        if (line == DatabaseTransaction::kUnitMark)
            break;  // the unit of files swapped together follows: not song files
        if (!line.trimmed().isEmpty())
            paths.append(QString::fromUtf8(line));
    }
    if (paths.isEmpty())
        return;
    const SongFileGuard guard(db, locationKeysOfSongs(db));
    for (const QString &ipodPath : std::as_const(paths)) {
        const SongFileGuard::Verdict verdict = guard.forLocation(ipodPath);
        if (!verdict.path.isEmpty())
            platform::removeFileQuietly(verdict.path);
    }
}

}  // namespace

QByteArray songFileJournal(const QStringList &ipodPaths)
{
    // The first line marks the journal as one, even without files: whoever finds it knows that an
    // update was killed after it began to touch the iPod.
    QByteArray journal = kJournalMark + '\n';
    for (const QString &path : ipodPaths)
        journal += path.toUtf8() + '\n';
    return journal;
}

void removeLeftovers(clsITunesDB &db, const QByteArray &journal)
{
    try {
        cleanITunesFolder(QFileInfo(db.databasePath()).absolutePath(), db.backupPath());
        // Song folders hold thousands of files: they are looked through only when the update
        // before was killed while it touched them.
        if (journal.startsWith(kJournalMark)) {
            cleanSongFolders(db.musicFolderPath());
            removeJournaledFiles(db, journal);
        }
    } catch (const platform::RuntimeFailure &) {
    }
    DatabaseTransaction::removeAbandonedTemporaryFiles();
}
