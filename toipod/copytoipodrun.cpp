/*
 * Runs the Copy to iPod command from start to finish. checkToIPodCommand decides whether the
 * window may open. CopyToIPodRun::run then checks the row count and free space, may drop
 * duplicates after asking, and queues one clsSong per NewSong on the database's write list. It
 * writes the database once, with each file copy stepping the progress, and then reads the database
 * again. The size helpers round the running megabyte total after each song, which is how the space
 * check counts, while the report's total is rounded once from the summed bytes.
 */
#include "toipod/copytoipodrun.h"

#include "common/progress.h"
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/drives.h"
#include "platform/runtimefailure.h"
#include "toipod/importlist.h"
#include "toipod/mp3tagreader.h"

#include <QScopeGuard>

#include <algorithm>

QString tagReaderMissingMessage()
{
    return QStringLiteral("To copy music to your iPod, you must have the tag library TagLib (libtag.so.1) in the lib "
                          "folder beside Tarvex or installed on this computer!\r\n"
                          "It is in the Tarvex folder you copied, or in your system's package libtag1v5.");
}

UpdateResult checkToIPodCommand(const clsITunesDB &db, IMP3TagReader &reader)
{
    // The update guard comes first, so its failure is the one reported even when the tag reader is
    // also unusable.
    const UpdateResult guard = checkUpdateGuard(db, UpdateCommand::ToIPod);
    if (!guard.succeeded)
        return guard;
    if (!reader.isWrapperUsable())
        return UpdateResult::failure(UpdateStep::TagReaderMissing, MessageKind::Error, tagReaderMissingMessage());
    return UpdateResult::success();
}

qint32 newSongsSizeMB(const QList<NewSong> &songs)
{
    // The total is rounded after each song, so three songs of 0.4 MB give 0: 0.4 rounds to 0, and
    // each later 0 + 0.4 rounds to 0 again.
    double total = 0;
    for (const NewSong &song : songs)
        total = addWholeMegabytes(total, song.size);
    return static_cast<qint32>(total);
}

qint32 importListSizeMB(const ImportListModel &list)
{
    return newSongsSizeMB(list.newSongs());
}

bool rowCountAllowed(int rows)
{
    return rows <= kMaxRowsPerRun;
}

bool freeSpaceAllowed(std::optional<qint64> freeBytes, qint32 listMB)
{
    // The product is taken in qint64 so a large listMB cannot overflow. For listMB 90, at least
    // (90 + 10) × kBytesPerMB bytes must be free.
    return !freeBytes || *freeBytes >= (qint64(listMB) + kMinFreeMBAfterCopy) * qint64(kBytesPerMB);
}

std::optional<qint64> ipodFreeSpace(const QString &ipodRoot)
{
    // A total of 0 or less means the file system reports no sizes, so the free space counts as
    // unknown rather than 0, which would refuse every copy.
    if (platform::totalSizeOf(ipodRoot) <= 0)
        return std::nullopt;
    return platform::freeSpaceOf(ipodRoot);
}

CopyToIPodRun::CopyToIPodRun(clsITunesDB &db, IProgress &progress)
    : m_db(db), m_progress(progress), m_freeSpace(ipodFreeSpace)
{
}

CopyToIPodOutcome CopyToIPodRun::run(const ImportListModel &list)
{
    return run(list.newSongs());
}

CopyToIPodOutcome CopyToIPodRun::run(const QList<NewSong> &listed)
{
    // No queued song outlives the run, however it ends.
    const auto discard = qScopeGuard([this] { m_db.discardWriteList(); });
    CopyToIPodOutcome outcome;
    // This is a copy, so duplicates can be dropped without touching the caller's list.
    QList<NewSong> songs = listed;
    int rows = static_cast<int>(songs.size());
    if (!rowCountAllowed(rows)) {
        outcome.result = UpdateResult::failure(
            UpdateStep::TooManySongs, MessageKind::Information,
            QStringLiteral("Sorry, in this version of Tarvex you may only copy up to %1 files at once!").arg(kMaxRowsPerRun));
        return outcome;
    }
    const qint32 listMB = newSongsSizeMB(songs);
    if (!freeSpaceAllowed(m_freeSpace(m_db.ipodRoot()), listMB)) {
        outcome.result = UpdateResult::failure(
            UpdateStep::NotEnoughSpace, MessageKind::Information,
            QStringLiteral("You would have less than 10MB free space after copying the files to your iPod.  "
                           "Please select fewer songs or make some more free space first."));
        return outcome;
    }

    const auto duplicates = std::count_if(songs.begin(), songs.end(), [](const NewSong &song) { return song.duplicate; });
    // Duplicates are dropped only when a question is set and answers false. The space check above
    // has already counted them. rows is recomputed so the progress and totals cover only the songs
    // kept.
    if (duplicates > 0 && m_duplicateQuestion && !m_duplicateQuestion(static_cast<int>(duplicates))) {
        songs.removeIf([](const NewSong &song) { return song.duplicate; });
        rows = static_cast<int>(songs.size());
    }

    // The steps are one per song file copied plus the fixed stages announced here and below.
    m_progress.SetupVars(rows + 3, QStringLiteral("Copying files to iPod"));
    m_progress.AddNewSection(QStringLiteral("Adding selected songs to iPod..."));
    m_progress.Increment(QStringLiteral("Writing changes to iPod database..."));

    for (const NewSong &newSong : songs) {
        clsSong song;
        song.Title = newSong.title;
        song.Artist = newSong.artist;
        song.Album = newSong.album;
        song.Genre = newSong.genre;
        song.trackNbr = newSong.track;
        // Clamped to the qint16 range so a bitrate above 32767, or a negative one, does not wrap
        // when narrowed.
        song.bitrate = static_cast<qint16>(std::clamp(newSong.bitrate, 0, 0x7FFF));
        song.filename = newSong.path;
        song.length = newSong.length;
        song.filesize = newSong.size;
        song.fileType = audioFormatTypeText(newSong.facts.format);
        song.sampleRate = newSong.facts.sampleRate;
        const UpdateResult queued = m_db.addSongToWriteList(song);
        // A refusal is kept both when queuing failed and when it succeeded with a message.
        if (!queued.succeeded || !queued.message.isEmpty())
            outcome.refusals.append(queued.message);
    }
    outcome.totalFiles = rows;
    // The report's megabytes: the files' bytes summed, then rounded (the space check above keeps
    // its rounding after each row).
    qint64 listBytes = 0;
    for (const NewSong &song : songs)
        listBytes += song.size;
    // This is rounded once, unlike listMB: three 0.4 MB files report 1 (1.2 rounds to 1), though
    // the space check counted them as 0.
    outcome.totalData = wholeMegabytesOf(listBytes);

    m_progress.BeginTransaction();
    m_progress.Increment(QStringLiteral("Transferring files to iPod..."));
    // One step per song file as it is copied onto the iPod.
    const QMetaObject::Connection steps = QObject::connect(
        &m_db, &clsITunesDB::songFileCopying, [this](const QString &fileName) { m_progress.Increment(fileName); });
    // Disconnecting on every return stops later writes on the same database from stepping this
    // progress.
    const auto endSteps = qScopeGuard([&steps] { QObject::disconnect(steps); });
    const UpdateResult written = m_db.writeChangesToFile();
    // An empty list writes nothing and is no failure: the report says so. Rows that were all
    // refused are (each refusal was told).
    const bool emptyList = rows == 0 && written.step == UpdateStep::NothingToDo;
    if (!written.succeeded && !emptyList) {
        outcome.result = written;
        return outcome;
    }
    // For an empty list, the NothingToDo failure becomes a success so the report still shows zero
    // files.
    outcome.result = written.succeeded ? written : UpdateResult::success();
    if (written.succeeded) {
        // The database is read again only after a successful write, so its in-memory songs match
        // what was written.
        m_db.parseDBFile();
        outcome.written = true;
    }
    m_progress.EndTransaction(outcome.totalFiles, outcome.totalData, true);
    return outcome;
}
