/*
 * Gives song locations a key that does not depend on their spelling, and decides which song files
 * an update may delete. locationKeysOfSongs() collects the keys of the songs that stay.
 * SongFileGuard takes those keys and resolves the iPod's real root, its real music folder and the
 * real paths of the database's and program's own files once. It then judges each location with
 * forLocation(), which sets the path to delete, sets a refusal, marks the file shared, or leaves
 * everything empty.
 */
#include "database/songlocations.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "platform/programfolder.h"
#include "platform/songfiles.h"

#include <QDir>
#include <QFileInfo>

QString locationKey(const QString &location)
{
    QString key;
    key.reserve(location.size());
    // ":iPod_Control:Music:F00:ABC.mp3" and "/iPod_Control//music/f00/abc.MP3" both give
    // "ipod_control/music/f00/abc.mp3".
    for (const QChar c : location) {
        const bool separator = c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('/');
        if (separator) {
            // A separator at the start is dropped and a run of them becomes one "/".
            if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
                key += QLatin1Char('/');
        } else {
            key += c.toLower();
        }
    }
    if (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QSet<QString> locationKeysOfSongs(clsITunesDB &db, const QSet<qint32> &leaving)
{
    QSet<QString> keys;
    keys.reserve(db.nbrIPodSongs);
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        // Songs without a file name add no key.
        if (!leaving.contains(i) && !db.getSong(i).filename.isEmpty())
            keys.insert(locationKey(db.getSong(i).filename));
    }
    return keys;
}

SongFileGuard::SongFileGuard(clsITunesDB &db, QSet<QString> keysInUse)
    : m_root(db.ipodRoot()), m_keysInUse(std::move(keysInUse))
{
    m_realRoot = platform::realPathOf(m_root);
    m_realMusic = platform::realPathOf(db.musicFolderPath());
    const QString ownFiles[] = {
        db.databasePath(), db.backupPath(), db.onTheGoPath(), db.playCountsPath(), db.lockPath(),
        platform::programFolder() + QStringLiteral("/tarvex.ini"), platform::programFolder() + QStringLiteral("/tarvex.cfg"),
        QStringLiteral("/proc/self/exe"),
    };
    for (const QString &file : ownFiles) {
        const QString real = platform::realPathOf(file);
        // Only files whose real path resolves are protected.
        if (!real.isEmpty())
            m_protected.insert(real);
    }
}

SongFileGuard::Verdict SongFileGuard::forLocation(const QString &location) const
{
    Verdict verdict;
    if (location.isEmpty())
        return verdict;
    const std::optional<QString> path = platform::resolveIPodPath(m_root, location);
    if (!path) {
        verdict.refusal = QStringLiteral("it lies outside the iPod");
        return verdict;
    }
    // Sharing is decided on the key before any look at the file system, so a file that another
    // song names is skipped without a refusal.
    if (m_keysInUse.contains(locationKey(location))) {
        verdict.shared = true;
        return verdict;
    }
    // A linked folder on the way (iPod_Control, Music, a song folder) may lead anywhere: nothing
    // is deleted through it.
    if (!platform::linkOnTheWay(m_root, *path).isEmpty()) {
        verdict.refusal = QStringLiteral("its path passes through a symbolic link");
        return verdict;
    }
    // A dangling symbolic link still counts as present and goes on to the checks below.
    if (!QFileInfo::exists(*path) && !QFileInfo(*path).isSymLink())
        return verdict;  // already gone: nothing to do
    if (const QString refusal = platform::refusalToDeleteSongFile(*path, m_realMusic); !refusal.isEmpty()) {
        verdict.refusal = refusal;
        return verdict;
    }
    const QString real = platform::realPathOf(*path);
    if (m_protected.contains(real)) {
        verdict.refusal = QStringLiteral("it is one of the iPod's or the program's own files");
        return verdict;
    }
    // Reached through a linked folder, it may be the file another song names by its real place.
    if (!m_realRoot.isEmpty() && real.startsWith(m_realRoot + QLatin1Char('/'))
        && m_keysInUse.contains(locationKey(real.mid(m_realRoot.size())))) {
        verdict.shared = true;
        return verdict;
    }
    // Only a location that passed every check gets a path to delete.
    verdict.path = *path;
    return verdict;
}
