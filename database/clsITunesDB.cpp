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

namespace {

const QString kDatabaseIPodPath = QStringLiteral("iPod_Control/iTunes/iTunesDB");
const QString kOnTheGoIPodPath = QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo");

// Drives below this many bytes are taken for an iPod Shuffle (a decimal threshold).
constexpr qint64 kShuffleLimit = 5'000'000'000LL;

}  // namespace

bool takenForIPodShuffle(qint64 totalSize)
{
    // A file system that does not say its size (0) is of unknown size, not a Shuffle.
    return totalSize > 0 && totalSize < kShuffleLimit;
}

clsITunesDB::clsITunesDB(const QString &ipodRoot, QObject *parent) : QObject(parent), m_root(ipodRoot) {}

clsITunesDB::~clsITunesDB() = default;

QString clsITunesDB::pathOnIPod(const QString &ipodPath) const
{
    const auto resolved = platform::resolveIPodPath(m_root, ipodPath);
    if (!resolved)
        throw platform::RuntimeFailure(platform::ErrorNumber::PathNotFound,
                                       QStringLiteral("The path %1 leaves the iPod.").arg(ipodPath));
    return *resolved;
}

QString clsITunesDB::databasePath() const { return pathOnIPod(kDatabaseIPodPath); }

QString clsITunesDB::onTheGoPath() const { return pathOnIPod(kOnTheGoIPodPath); }

void clsITunesDB::parseDBFile()
{
    m_updateAllowed = true;
    m_blankSong = clsSong();

    const QString database = databasePath();
    DatabaseTransaction::finishInterruptedSwap(database, pathOnIPod(kDatabaseIPodPath + DatabaseTransaction::kStagedSuffix));
    {
        platform::BinaryFile file(database, platform::BinaryFile::Mode::Read);
        DatabaseReader(*this, file).read();
    }
    readOnTheGoPlaylist();
    nbrIPodPlaylists = static_cast<qint32>(m_playlistTable.size());

    isIPodShuffle = takenForIPodShuffle(platform::totalSizeOf(m_root));

    m_totalSongCount = nbrIPodSongs;
}

clsSong &clsITunesDB::getSong(qint32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_songTable.size()) {
        m_blankSong = clsSong();
        return m_blankSong;
    }
    return m_songTable[static_cast<size_t>(index)];
}

clsPlaylist &clsITunesDB::getPlaylist(qint32 index) { return m_playlistTable.at(static_cast<size_t>(index)); }

qint32 clsITunesDB::getSongIndexByID(qint32 ID) const
{
    const qint32 index = findSongIndexByID(ID);
    return index < 0 ? 0 : index;
}

qint32 clsITunesDB::findSongIndexByID(qint32 ID) const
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
    return QStringLiteral("Tarvex encountered a possible problem with your iPod's database.  To protect you against the risk of ")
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
        return file.length() == m_dbFileLength && m_mhltListEndOffset > 0 && masterOffset > 0
            && file.hasTagAt(m_mhltListEndOffset - 1, "mhsd") && file.hasTagAt(masterOffset - 1, "mhyp");
    } catch (const platform::RuntimeFailure &) {
        return false;
    }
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
    double total = 0;
    for (qint32 index : songs)
        total = roundHalfEven(total + static_cast<double>(getSong(index).filesize));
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
        for (const quint32 position : readOnTheGoEntries(file)) {
            if (position < static_cast<quint32>(nbrIPodSongs))
                onTheGo.songs.append(static_cast<qint32>(position));
        }
        setPlaylistTotals(onTheGo);
    }
    if (m_playlistTable.size() < 2)
        m_playlistTable.resize(2);
    m_playlistTable[1] = std::move(onTheGo);
}
