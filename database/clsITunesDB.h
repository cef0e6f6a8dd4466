#pragma once

#include "database/clsImportFile.h"
#include "database/clsPlaylist.h"
#include "database/clsSong.h"
#include "database/devicesigning.h"
#include "database/updateresult.h"
#include "platform/hugepages.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
class BinaryFile;
}

// A drive this small (in bytes) is taken for an iPod Shuffle; 0 means the size is unknown.
bool takenForIPodShuffle(qint64 totalSize);

// One section of the database file (an "mhsd" chunk), as found by the reader.
struct DatabaseSection {
    qint32 type = 0;     // 1 songs, 2 playlists, 3 podcast playlists, 4, 5, 6, 8, 10, ...
    qint64 offset = 0;   // 0-based position of its header
    qint64 length = 0;   // total length, header included
};

// The in-memory image of the iPod's music database: the song and playlist tables, the reader
// that fills them, the guard that refuses updates, and the writers that add and remove songs.
class clsITunesDB : public QObject {
    Q_OBJECT

public:
    // `ipodRoot` is the iPod's root folder; the database is <root>/iPod_Control/iTunes/iTunesDB.
    explicit clsITunesDB(const QString &ipodRoot, QObject *parent = nullptr);
    ~clsITunesDB() override;

    qint32 nbrIPodSongs = 0;
    qint32 nbrIPodPlaylists = 0;
    bool isIPodShuffle = false;

    // Reads the database and the On-The-Go list into the tables. Throws platform::RuntimeFailure
    // on any failure (a missing or unreadable file, a damaged structure); the tables are then
    // not to be used.
    void parseDBFile();
    // For a use that only shows what was read (tarvex-cli's listings): the reads that follow take
    // no digest of the file, so nothing read can be shown unchanged on disk and every update is
    // refused as if another program had changed the file.
    void setForViewingOnly() { m_forViewingOnly = true; }

    // The song in `index`; a slot past the songs yields a blank record, never a failure.
    clsSong &getSong(qint32 index);
    // The playlist in `index`, 0 to nbrIPodPlaylists - 1.
    clsPlaylist &getPlaylist(qint32 index);
    // The first slot whose song has `ID`; 0 when none has it.
    qint32 getSongIndexByID(quint32 ID) const;
    // The first slot whose song has `ID`; -1 when none has it.
    qint32 findSongIndexByID(quint32 ID) const;

    // Totals of a list of songs (a song listed twice counts twice): the play time in seconds, and
    // the size in whole megabytes, the running sum rounded after each song (halves to even).
    qint64 sumSongLength(const QList<qint32> &songs);
    qint64 sumSongFileSize(const QList<qint32> &songs);

    bool isUpdateAllowed() const { return m_updateAllowed; }
    QString getUpdateDisallowedMessage() const;
    QString updateDisallowedReason() const { return m_updateDisallowedReason; }
    // The database file on disk still holds exactly the bytes that were read (its length and a
    // digest of the whole file taken during the read).
    bool isDatabaseUnchanged() const;
    // An update of this object is running (a second one started meanwhile is refused).
    bool isUpdating() const { return m_updating; }

    QString ipodRoot() const { return m_root; }
    // The real path of the database file, and of the On-The-Go file.
    QString databasePath() const;
    QString onTheGoPath() const;
    QString backupPath() const;
    QString playCountsPath() const;
    QString musicFolderPath() const;
    // The lock file an update holds beside the database.
    QString lockPath() const;

    // The writers below show nothing themselves: their result says what happened and what the user
    // is to be told; the front end presents it.

    // The largest song file the database can record: the song record's size field is 32-bit.
    static constexpr qint64 kLargestSongFile = 0xFFFFFFFFLL;

    // Queues a song to be added: Title, Artist, Album, Genre, filename (the source file), filesize
    // (bytes), length (seconds), trackNbr and bitrate are used. A song without a title is not
    // queued; the result then carries the warning for it.
    UpdateResult addSongToWriteList(const clsSong &song);
    // Writes the queued songs: a new database with their records, their files copied onto the
    // iPod, the previous database kept as the backup. A success means the new database is in place;
    // the caller then reads the database again. The write list is empty afterwards either way.
    UpdateResult writeChangesToFile();
    void discardWriteList();
    // Removes the songs in `songList` (song-table indices; on return sorted ascending, each once):
    // their records, their files, their playlist entries. Reports each step through songDeleted,
    // then reads the database again (and emits databaseReread). A success means the new database is
    // in place; it may carry a notice of song files that could not be deleted. An empty list changes
    // nothing and fails silently. A failure of the re-read throws platform::RuntimeFailure, which
    // ends the program like a failed start-up read.
    UpdateResult removeSongsFromIPod(QList<qint32> &songList);
    // Writes the database again as it stands, with the signature this iPod needs, through the same
    // safe path (one writer, the previous database kept as the backup): the repair for a database
    // another program signed wrongly. The caller reads the database again afterwards.
    UpdateResult resignDatabase();

    // How this iPod wants its database signed, decided by the last read.
    const DeviceSigning &deviceSigning() const { return m_deviceSigning; }

    qint32 dbVersion() const { return m_dbVersion; }
    qint64 dbFileLength() const { return m_dbFileLength; }
    quint32 nextSongID() const { return m_nextSongID; }
    qint32 mhltListEndOffset() const { return m_mhltListEndOffset; }
    qint32 thirdSectionOffset() const { return m_thirdSectionOffset; }
    qint32 totalSongCount() const { return m_totalSongCount; }
    const QList<DatabaseSection> &sections() const { return m_sections; }

    // What the last removal could not do with the songs' files: one line per file that stays
    // on the iPod although its song was removed (refused or failed), saying which and why. A file
    // that another song still uses, or that was already gone, is not listed.
    const QStringList &filesNotDeleted() const { return m_filesNotDeleted; }

signals:
    // A line for the progress window while songs are removed.
    void songDeleted(const QString &newStatus);
    // The bare file name of the next song file copied onto the iPod while songs are added.
    void songFileCopying(const QString &fileName);
    // The database was read again after an update: every song index held before is stale.
    void databaseReread();

private:
    friend class DatabaseReader;
    friend class UpdateSession;
    // Appends the song records of the new database to `out`; the old list's records start at
    // the 0-based `songsStart` of `old`, the verified bytes of the database.
    using SongListWriter = std::function<void(const QByteArray &old, QByteArray &out, qint64 songsStart)>;

    // The new database, whole, from the verified bytes of the old one.
    void assembleDatabase(const QByteArray &old, QByteArray &out, qint32 newSongCount, const SongListWriter &writeSongs);
    QByteArray buildPlaylistSection(qint32 sectionType = 2) const;
    static void sortSongList(QList<qint32> &songList);
    // Forgets the songs queued in memory (their table slots and master playlist entries).
    void dropQueuedSongs();
    // A file name in song folder `folder` that no file holds and no queued song takes: the song's
    // ID with the extension where that is free. `path` receives its real path.
    QString freeSongFileName(const QString &folder, quint32 songID, const QString &extension, QString *path) const;

    // The real path of an iPod path below this iPod's root; throws RuntimeFailure for one that
    // would leave it.
    QString pathOnIPod(const QString &ipodPath) const;
    void disallowUpdates(const QString &reason);
    // The ID the next queued song gets: the one after the highest, or a free one when that would
    // pass 2^32 - 1.
    quint32 takeNextSongID();
    // A random 64-bit database ID, not 0 and not yet taken; taken from now on.
    quint64 takeNewDBID();
    void readOnTheGoPlaylist();
    void setPlaylistTotals(clsPlaylist &playlist);

    QString m_root;
    std::vector<clsSong, platform::TableAllocator<clsSong>> m_songTable;
    std::vector<clsPlaylist> m_playlistTable;
    QHash<quint32, qint32> m_songIndexByID;  // first slot of each ID
    clsSong m_blankSong;

    quint32 m_nextSongID = 0;
    // The 64-bit database IDs the songs read carry, and those given to queued songs since. Only
    // adding songs needs them: gathered from the song table when the first one is given.
    QSet<quint64> m_takenDBIDs;
    bool m_takenDBIDsGathered = false;
    std::optional<quint64> m_dbDigest;  // of the whole file as read; none for viewing only
    bool m_forViewingOnly = false;
    bool m_updating = false;
    QStringList m_filesNotDeleted;
    qint32 m_mhltListEndOffset = 0;   // 1-based: just after the last song record
    qint32 m_thirdSectionOffset = 0;  // 1-based
    qint32 m_dbVersion = 0;
    qint64 m_dbFileLength = 0;
    bool m_updateAllowed = true;
    QString m_updateDisallowedReason;
    bool m_disallowedByAccess = false;  // the reason is the iPod's file system, not the database
    DeviceSigning m_deviceSigning;

    // Where things are in the file, as the chunks themselves say (0-based).
    qint64 m_headerLength = 0;
    QList<DatabaseSection> m_sections;
    qint64 m_songSectionOffset = -1;
    qint64 m_songListOffset = -1;      // the "mhlt" header
    qint64 m_playlistSectionOffset = -1;
    bool m_playlistsComplete = false;  // every playlist of the type-2 section was read

    // The write list.
    QByteArray m_newSongRecords;
    QList<clsImportFile> m_importFiles;
    qint32 m_totalSongCount = 0;
};
