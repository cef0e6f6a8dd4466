/*
 * Loads an iPod's database from a root folder and holds its songs and playlists in memory,
 * resolving every path it uses against that root. parseDBFile first completes any interrupted
 * database swap and reads the file, taking a digest unless only viewing. It then decides whether
 * updates are allowed and places the On-The-Go playlist at slot 1; the accessors rely on it having
 * run. isDatabaseUnchanged compares the file on disk against that digest, and takeNextSongID hands
 * out unused song IDs.
 */
#include "database/clsITunesDB.h"

#include "common/productinfo.h"
#include "common/rounding.h"
#include "database/databasereader.h"
#include "database/databasetransaction.h"
#include "database/onthego.h"
#include "platform/binaryfile.h"
#include "platform/drives.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/runtimefailure.h"
#include "platform/songfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <memory>
#include <cstring>
#include <unistd.h>

namespace {

const QString kDatabaseIPodPath = QStringLiteral("iPod_Control/iTunes/iTunesDB");
const QString kOnTheGoIPodPath = QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo");
const QString kBackupIPodPath = QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup");
const QString kPlayCountsIPodPath = QStringLiteral("iPod_Control/iTunes/Play Counts");
const QString kMusicIPodPath = QStringLiteral("iPod_Control/Music");

// Why the database at `path` cannot be updated by this user; empty when it can. An update writes
// the new database beside the old one and renames both, so the folder must be writable too.
QString cannotWriteReason(const QString &path)
{
    const QFileInfo info(path);
    // X_OK on the folder is search permission, needed to reach the files inside it. Each failure
    // message carries the errno text of the access call that failed.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("The iPod's database file %1 cannot be written (%2), so Tarvex cannot update it.")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("The iPod's database folder %1 cannot be written (%2), so Tarvex cannot update the database.")
            .arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Drives below this many bytes are taken for an iPod Shuffle (a decimal threshold).
constexpr qint64 kShuffleLimit = 5'000'000'000LL;

}  // namespace

// A drive reporting 4,000,000,000 bytes is taken for a Shuffle; one reporting exactly
// 5,000,000,000 bytes is not.
bool takenForIPodShuffle(qint64 totalSize)
{
    // A file system that does not say its size (0) is of unknown size, not a Shuffle.
    return totalSize > 0 && totalSize < kShuffleLimit;
}

clsITunesDB::clsITunesDB(const QString &ipodRoot, QObject *parent) : QObject(parent), m_root(ipodRoot) {}

clsITunesDB::~clsITunesDB() = default;

QString clsITunesDB::pathOnIPod(const QString &ipodPath) const
{
    // A path that resolves outside the root throws PathNotFound, so each path accessor returns the
    // resolved path or throws.
    const auto resolved = platform::resolveIPodPath(m_root, ipodPath);
    if (!resolved)
        throw platform::RuntimeFailure(platform::ErrorNumber::PathNotFound,
                                       QStringLiteral("The path %1 leaves the iPod.").arg(ipodPath));
    return *resolved;
}

QString clsITunesDB::databasePath() const { return pathOnIPod(kDatabaseIPodPath); }

QString clsITunesDB::onTheGoPath() const { return pathOnIPod(kOnTheGoIPodPath); }

QString clsITunesDB::backupPath() const { return pathOnIPod(kBackupIPodPath); }

QString clsITunesDB::playCountsPath() const { return pathOnIPod(kPlayCountsIPodPath); }

QString clsITunesDB::musicFolderPath() const { return pathOnIPod(kMusicIPodPath); }

QString clsITunesDB::lockPath() const { return databasePath() + QStringLiteral(".tarvex-lock"); }

void clsITunesDB::parseDBFile()
{
    // Both values are reset at the start, so a reload begins with updates allowed; a reason found
    // below disallows them again.
    m_updateAllowed = true;
    m_blankSong = clsSong();

    const QString database = databasePath();
    const auto finishSwap = [&] {
        DatabaseTransaction::finishInterruptedSwap(database, pathOnIPod(kDatabaseIPodPath + DatabaseTransaction::kStagedSuffix),
                                                   pathOnIPod(kBackupIPodPath), lockPath());
    };
    // The swap is finished before opening, so a database left half-renamed by an earlier update is
    // in place before it is read.
    finishSwap();
    const auto openDatabase = [&] {
        try {
            return std::make_unique<platform::BinaryFile>(database, platform::BinaryFile::Mode::Read);
        } catch (const platform::RuntimeFailure &failure) {
            // Another program's update may be between its two renames right now: once it is done
            // (or found cut off), the database is there again.
            if (failure.number() != platform::ErrorNumber::FileNotFound)
                throw;
            finishSwap();
            return std::make_unique<platform::BinaryFile>(database, platform::BinaryFile::Mode::Read);
        }
    };
    {
        const std::unique_ptr<platform::BinaryFile> opened = openDatabase();
        platform::BinaryFile &file = *opened;
        // When only viewing, no digest is taken, m_dbDigest stays empty, and isDatabaseUnchanged
        // returns false.
        if (!m_forViewingOnly)
            file.trackDigest();
        DatabaseReader(*this, file).read();
        m_dbDigest = m_forViewingOnly ? std::nullopt : std::optional(file.finishDigest());
        m_deviceSigning = decideDeviceSigning(m_root, readHeaderFacts(file, m_headerLength));
    }
    m_disallowedByAccess = false;
    // The symbolic-link check comes first, and write access is checked only when there is no link,
    // so at most one access reason is recorded.
    if (const QString link = platform::linkOnTheWay(m_root, database); !link.isEmpty()) {
        disallowUpdates(QStringLiteral("The iPod's database is reached through a symbolic link (%1), so Tarvex does not "
                                       "update it.")
                            .arg(link));
        // This marks the reason as an access problem, so getUpdateDisallowedMessage puts it first.
        m_disallowedByAccess = true;
    } else if (const QString reason = cannotWriteReason(database); !reason.isEmpty()) {
        disallowUpdates(reason);
        m_disallowedByAccess = true;
    }
    readOnTheGoPlaylist();
    // The count is taken after the On-The-Go playlist is placed, so it includes that playlist and
    // is at least 2.
    nbrIPodPlaylists = static_cast<qint32>(m_playlistTable.size());

    isIPodShuffle = takenForIPodShuffle(platform::totalSizeOf(m_root));

    m_totalSongCount = nbrIPodSongs;
}

clsSong &clsITunesDB::getSong(qint32 index)
{
    // An out-of-range index gives a freshly cleared blank song instead of throwing. Every such
    // call returns the same object, so any change made to it is wiped at the next out-of-range
    // call.
    if (index < 0 || static_cast<size_t>(index) >= m_songTable.size()) {
        m_blankSong = clsSong();
        return m_blankSong;
    }
    return m_songTable[static_cast<size_t>(index)];
}

// at() throws std::out_of_range for a bad slot, unlike getSong.
clsPlaylist &clsITunesDB::getPlaylist(qint32 index) { return m_playlistTable.at(static_cast<size_t>(index)); }

qint32 clsITunesDB::getSongIndexByID(quint32 ID) const
{
    const qint32 index = findSongIndexByID(ID);
    // An unknown ID maps to index 0, the first song; findSongIndexByID returns -1 instead.
    return index < 0 ? 0 : index;
}

qint32 clsITunesDB::findSongIndexByID(quint32 ID) const
{
    const auto found = m_songIndexByID.constFind(ID);
    return found == m_songIndexByID.constEnd() ? -1 : found.value();
}

void clsITunesDB::disallowUpdates(const QString &reason)
{
    m_updateAllowed = false;
    m_updateDisallowedReason = reason;
}

QString clsITunesDB::getUpdateDisallowedMessage() const
{
    QString root = m_root;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // When the iPod cannot be written to, that is the reason, and it comes first.
    const QString first = m_disallowedByAccess ? m_updateDisallowedReason + QStringLiteral("\r\n\r\n") : QString();
    return first + QStringLiteral("Tarvex encountered a possible problem with your iPod's database.  To protect you against the risk of ")
        + QStringLiteral("damaging the iPod database, Tarvex has disabled its updating functions.") + QStringLiteral("\r\n")
        + QStringLiteral("For more information about this, please send your iPod database file (") + root
        + QStringLiteral("ipod_control\\iTunes\\iTunesDB) to ") + QString(productinfo::kMaintainerEmail)
        + QStringLiteral(" with the following error message: ") + QStringLiteral("\r\n\r\n") + m_updateDisallowedReason;
}

bool clsITunesDB::isDatabaseUnchanged() const
{
    try {
        platform::BinaryFile file(databasePath(), platform::BinaryFile::Mode::Read);
        const qint32 masterOffset = m_playlistTable.empty() ? 0 : m_playlistTable.front().iTunesDBOffset;
        // Another writer may change any byte without changing the length (swap two songs' records,
        // renumber IDs): the whole file is compared through its digest.
        return m_dbDigest && file.length() == m_dbFileLength && m_mhltListEndOffset > 0 && masterOffset > 0
            && file.finishDigest() == *m_dbDigest;
    } catch (const platform::RuntimeFailure &) {
        return false;
    }
}

quint32 clsITunesDB::takeNextSongID()
{
    quint32 id = m_nextSongID;
    // When the next ID is 0 or already used, the search starts again at 1. With IDs 1, 2 and 4 in
    // use, it returns 3.
    if (id == 0 || m_songIndexByID.contains(id)) {
        // Past the highest ID there was no room: the lowest ID no song has and none was given yet.
        QSet<quint32> taken(m_songIndexByID.keyBegin(), m_songIndexByID.keyEnd());
        for (const clsSong &song : m_songTable)
            taken.insert(song.ID);
        for (id = 1; taken.contains(id); ++id) {
        }
    }
    // The counter continues after the returned ID. After 3 comes 4, which the next call finds
    // taken, so it searches from 1 again and gets 5.
    m_nextSongID = id + 1;
    return id;
}

qint64 clsITunesDB::sumSongLength(const QList<qint32> &songs)
{
    qint64 total = 0;
    for (qint32 index : songs)
        total += getSong(index).length;
    return total;
}

qint64 clsITunesDB::sumSongFileSize(const QList<qint32> &songs)
{
    // Each song as shown (megabytes to one decimal), the total brought to whole megabytes after each.
    double total = 0;
    // The running total is rounded after each song. For songs of 1.6 and 2.6 MB, the first step
    // gives round(1.6) = 2, and the second gives round(2 + 2.6) = 5.
    for (qint32 index : songs)
        total = roundHalfEven(total + songMegabytes(getSong(index).filesize));
    return static_cast<qint64>(total);
}

void clsITunesDB::setPlaylistTotals(clsPlaylist &playlist)
{
    playlist.totalLength = static_cast<qint32>(sumSongLength(playlist.songs));
    playlist.totalFileSize = static_cast<qint32>(sumSongFileSize(playlist.songs));
}

void clsITunesDB::readOnTheGoPlaylist()
{
    clsPlaylist onTheGo;
    onTheGo.Title = QStringLiteral("On-The-Go");
    const QString path = onTheGoPath();
    if (platform::fileExists(path)) {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
        // Entries at or past the song count are dropped rather than kept as indices.
        for (const quint32 position : readOnTheGoEntries(file)) {
            if (position < static_cast<quint32>(nbrIPodSongs))
                onTheGo.songs.append(static_cast<qint32>(position));
        }
        // Totals are set only when the file exists; otherwise the playlist has its title and no
        // songs.
        setPlaylistTotals(onTheGo);
    }
    // The table grows to two slots when needed, so On-The-Go always sits at slot 1, replacing
    // whatever was there.
    if (m_playlistTable.size() < 2)
        m_playlistTable.resize(2);
    m_playlistTable[1] = std::move(onTheGo);
}
