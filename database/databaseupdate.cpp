// Adding songs to and removing songs from the database: a new file with the old one's sections in
// their order, the song section edited, the playlist sections rebuilt, everything else copied.
#include "common/filehelpers.h"
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "database/databasetransaction.h"
#include "database/leftovers.h"
#include "database/onthego.h"
#include "database/playcounts.h"
#include "database/playlistsection.h"
#include "database/recordbuilders.h"
#include "database/songfilekind.h"
#include "database/songlocations.h"
#include "database/updatesession.h"
#include "platform/binaryfile.h"
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/realfolders.h"
#include "platform/runtimefailure.h"
#include "platform/songfiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// Now on the iPod's clock: seconds since the start of 1904.
quint32 macTimeNow()
{
    constexpr qint64 kSeconds1904To1970 = 2082844800;
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch() + kSeconds1904To1970);
}

// The path of a real path below the iPod's root, as a location relative to it.
QString relativeToRoot(const QString &root, const QString &path)
{
    return path.mid(root.size()).section(QLatin1Char('/'), 0, -1, QString::SectionSkipEmpty);
}

UpdateResult updateFailed(UpdateStep step, const platform::RuntimeFailure &failure)
{
    return UpdateResult::failure(
        step, MessageKind::Error,
        QStringLiteral("Tarvex could not update the iPod's database, which was left as it was.\r\n\r\n") + failure.description(),
        failure.path());
}

// The verified database's bytes are walked with every range checked against them.
void checkRange(const QByteArray &old, qint64 from, qint64 count)
{
    if (from < 0 || count < 0 || from > old.size() || count > old.size() - from)
        throw platform::RuntimeFailure(platform::ErrorNumber::InputPastEnd,
                                       QStringLiteral("The iPod's database holds no %1 bytes at offset %2 (length %3).")
                                           .arg(count)
                                           .arg(from)
                                           .arg(old.size()));
}

void appendBlock(const QByteArray &old, QByteArray &out, qint64 from, qint64 count)
{
    checkRange(old, from, count);
    out.append(old.constData() + from, count);
}

quint32 readU32(const QByteArray &bytes, qint64 at)
{
    checkRange(bytes, at, 4);
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void writeU32(QByteArray &out, qint64 at, quint32 value)
{
    checkRange(out, at, 4);
    qToLittleEndian(value, out.data() + at);
}

}  // namespace

void clsITunesDB::sortSongList(QList<qint32> &songList)
{
    std::sort(songList.begin(), songList.end());
    songList.erase(std::unique(songList.begin(), songList.end()), songList.end());
}

void clsITunesDB::assembleDatabase(const QByteArray &old, QByteArray &out, qint32 newSongCount,
                                   const SongListWriter &writeSongs)
{
    out.reserve(old.size() + m_newSongRecords.size() + (1 << 16));
    appendBlock(old, out, 0, m_headerLength);
    QByteArray playlistSection;
    for (const DatabaseSection &section : std::as_const(m_sections)) {
        if (section.offset == m_songSectionOffset) {
            const qint64 newSectionStart = out.size();
            const qint64 songsStart = m_songListOffset + readU32(old, m_songListOffset + 4);
            appendBlock(old, out, section.offset, songsStart - section.offset);
            writeU32(out, newSectionStart + (m_songListOffset - section.offset) + 8, static_cast<quint32>(newSongCount));
            writeSongs(old, out, songsStart);
            // Anything the section holds behind its song list is kept.
            const qint64 listEnd = m_mhltListEndOffset - 1;
            appendBlock(old, out, listEnd, section.offset + section.length - listEnd);
            writeU32(out, newSectionStart + 8, static_cast<quint32>(out.size() - newSectionStart));
        } else if (section.type == 2 || section.type == 3) {
            // Both playlist sections show the same playlists; readers prefer the podcast one. They
            // differ in their type alone, so the section is built once.
            if (playlistSection.isEmpty())
                playlistSection = buildPlaylistSection(section.type);
            else
                playlistSection[12] = static_cast<char>(section.type);
            out.append(playlistSection);
        } else {
            appendBlock(old, out, section.offset, section.length);
        }
    }
    writeU32(out, 8, static_cast<quint32>(out.size()));
    // The image is complete: the iPod's signature goes in before it is put in place.
    applyDeviceSignature(out, m_deviceSigning);
}

UpdateResult clsITunesDB::addSongToWriteList(const clsSong &song)
{
    if (m_updating)
        return UpdateSession::refusal(UpdateSession::Outcome::Nested);
    const qint64 sizeBytes = song.filesize;
    if (sizeBytes < 0 || sizeBytes > kLargestSongFile) {
        return UpdateResult::failure(UpdateStep::TooLarge, MessageKind::Warning,
                                     QStringLiteral("The file %1 is too large for the iPod's database (%2 bytes, at most %3).  "
                                                    "This song will not be added to the iPod")
                                         .arg(song.filename)
                                         .arg(sizeBytes)
                                         .arg(kLargestSongFile),
                                     song.filename);
    }
    if (song.Title.isEmpty()) {
        return UpdateResult::failure(UpdateStep::NoTitle, MessageKind::Warning,
                                     QStringLiteral("No title could be found in the file: ") + song.filename
                                         + QStringLiteral("!  This song will not be added to the iPod"),
                                     song.filename);
    }
    QByteArray strings = buildStringRecord(song.Title, 1, 1);
    qint32 stringCount = 1;
    const std::pair<qint32, const QString *> optional[] = {{4, &song.Artist}, {3, &song.Album}, {5, &song.Genre}};
    for (const auto &[type, text] : optional) {
        if (!text->isEmpty()) {
            strings += buildStringRecord(*text, 1, type);
            ++stringCount;
        }
    }
    const double r = QRandomGenerator::global()->generateDouble();
    const int folderNumber = static_cast<int>(roundHalfEven(r * 1000)) % kSongFolderCount;
    const QString folder = QStringLiteral("F%1").arg(folderNumber, 2, 10, QLatin1Char('0'));
    const quint32 songID = takeNextSongID();
    // The copy keeps its kind's extension, so the iPod (and every later reader) knows the file.
    const SongFileKind kind = songFileKind(song.filename, song.fileType);
    QString iPodFile;
    const QString fileName = freeSongFileName(folder, songID, kind.extension, &iPodFile);
    strings += buildStringRecord(QStringLiteral(":ipod_control:Music:") + folder + QLatin1Char(':') + fileName, 1, 2);
    strings += buildStringRecord(kind.typeText, 1, 6);
    stringCount += 2;

    SongHeaderFacts facts;
    facts.filetypeMarker = kind.filetypeMarker;
    facts.type2 = kind.type2;
    facts.unk126 = kind.unk126;
    facts.unk144 = kind.unk144;
    facts.sampleRate = song.sampleRate > 0 && song.sampleRate <= 0xFFFF ? static_cast<quint32>(song.sampleRate) : 0;
    facts.dateAdded = macTimeNow();
    facts.dbid = takeNewDBID();
    m_newSongRecords += buildSongHeader(stringCount, strings.size(), songID, sizeBytes, song.length, song.trackNbr,
                                        song.bitrate, facts);
    m_newSongRecords += strings;
    m_importFiles.append({song.filename, iPodFile});

    // The new song's place in memory: the rebuilt master playlist lists it by this slot.
    clsSong placeholder;
    placeholder.ID = songID;
    placeholder.index = static_cast<qint32>(m_songTable.size());
    m_songTable.push_back(placeholder);
    m_playlistTable[0].songs.append(placeholder.index);

    ++m_totalSongCount;
    return UpdateResult::success();
}

quint64 clsITunesDB::takeNewDBID()
{
    if (!m_takenDBIDsGathered) {
        m_takenDBIDs.reserve(static_cast<qsizetype>(m_songTable.size()));
        for (const clsSong &song : m_songTable) {
            if (song.dbid != 0)  // 0 is no ID: a header too short to hold one, or a queued song
                m_takenDBIDs.insert(song.dbid);
        }
        m_takenDBIDsGathered = true;
    }
    for (;;) {
        const quint64 id = QRandomGenerator::global()->generate64();
        if (id != 0 && !m_takenDBIDs.contains(id)) {
            m_takenDBIDs.insert(id);
            return id;
        }
    }
}

QString clsITunesDB::freeSongFileName(const QString &folder, quint32 songID, const QString &extension, QString *path) const
{
    // Another writer may have renumbered the songs (libgpod does on every write), so the ID-based
    // name can belong to an existing song's file: then the next free one.
    const QString base = QString::number(songID);
    for (int attempt = 0;; ++attempt) {
        const QString name = (attempt == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(attempt)) + QLatin1Char('.') + extension;
        *path = pathOnIPod(QStringLiteral("ipod_control/Music/") + folder + QLatin1Char('/') + name);
        const bool queued = std::any_of(m_importFiles.begin(), m_importFiles.end(), [path](const clsImportFile &file) {
            return file.iPodFile.compare(*path, Qt::CaseInsensitive) == 0;
        });
        if (!queued && !QFileInfo::exists(*path) && !QFileInfo(*path).isSymLink())
            return name;
    }
}

void clsITunesDB::discardWriteList()
{
    if (m_updating)
        return;  // the write list of the update in progress is no longer held here
    m_newSongRecords.clear();
    m_importFiles.clear();
    dropQueuedSongs();
}

void clsITunesDB::dropQueuedSongs()
{
    m_songTable.resize(static_cast<size_t>(nbrIPodSongs));
    if (!m_playlistTable.empty()) {
        QList<qint32> &allSongs = m_playlistTable[0].songs;
        allSongs.erase(std::remove_if(allSongs.begin(), allSongs.end(), [this](qint32 index) { return index >= nbrIPodSongs; }),
                       allSongs.end());
    }
    m_totalSongCount = nbrIPodSongs;
}

UpdateResult clsITunesDB::writeChangesToFile()
{
    if (m_importFiles.isEmpty())
        return UpdateResult::silentFailure(UpdateStep::NothingToDo);
    if (m_updating)
        return UpdateSession::refusal(UpdateSession::Outcome::Nested);
    if (!m_updateAllowed) {
        discardWriteList();
        return UpdateResult::silentFailure(UpdateStep::UpdatesDisallowed);
    }
    UpdateSession session(*this);
    if (const UpdateSession::Outcome outcome = session.begin(); outcome != UpdateSession::Outcome::Ready) {
        discardWriteList();
        return session.refusalFor(outcome);
    }

    const QByteArray newRecords = std::exchange(m_newSongRecords, {});
    const QList<clsImportFile> importFiles = std::exchange(m_importFiles, {});
    UpdateStep step = UpdateStep::Assemble;
    try {
        DatabaseTransaction transaction(session);
        QByteArray image;
        assembleDatabase(session.verifiedBytes(), image, m_totalSongCount,
                         [&](const QByteArray &source, QByteArray &out, qint64 songsStart) {
                             appendBlock(source, out, songsStart, m_mhltListEndOffset - 1 - songsStart);
                             out.append(newRecords);
                         });
        step = UpdateStep::CopySongFile;
        QStringList created;
        for (const clsImportFile &file : importFiles)
            created.append(relativeToRoot(m_root, file.iPodFile));
        session.journalSongFiles(created);
        const auto refuseLinks = [this](const clsImportFile &file) {
            if (const QString link = platform::linkOnTheWay(m_root, file.iPodFile); !link.isEmpty())
                throw platform::RuntimeFailure(
                    platform::ErrorNumber::PathFileAccess,
                    QStringLiteral("Cannot copy a song to %1: its path passes through a symbolic link (%2).").arg(file.iPodFile, link),
                    file.iPodFile);
        };
        // No link on the way to any song file before a folder is made (and again after).
        for (const clsImportFile &file : importFiles)
            refuseLinks(file);
        // A freshly formatted iPod may have no music folder yet.
        platform::makeRealFoldersBelow(m_root, musicFolderPath());
        const QString realMusic = platform::realPathOf(musicFolderPath());
        // A song file never replaces a file, and is on the disk before the database names it.
        platform::CopyOptions newSongFile;
        newSongFile.replaceExisting = false;
        for (const clsImportFile &file : importFiles) {
            emit songFileCopying(QFileInfo(file.filename).fileName());
            // Only a new file, in a folder that really lies in the iPod's music folder.
            platform::makeRealFoldersBelow(m_root, QFileInfo(file.iPodFile).path());
            refuseLinks(file);
            if (const QString refusal = platform::refusalToWriteSongFile(file.iPodFile, realMusic); !refusal.isEmpty())
                throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess,
                                               QStringLiteral("Cannot copy a song to %1: %2.").arg(file.iPodFile, refusal));
            platform::copyFile(file.filename, file.iPodFile, newSongFile);
            transaction.addCopiedFile(file.iPodFile);
        }
        step = UpdateStep::Swap;
        if (transaction.commit(image) == DatabaseTransaction::Outcome::Changed) {
            dropQueuedSongs();
            return session.refusalFor(UpdateSession::Outcome::Changed);
        }
        m_mhltListEndOffset += static_cast<qint32>(newRecords.size());
        if (!transaction.problems().isEmpty())
            return UpdateResult::successWithNotice(UpdateStep::TidyUp, MessageKind::Error,
                                                   QStringLiteral("The songs were added to the iPod's database, but not "
                                                                  "everything could be tidied up:\r\n\r\n")
                                                       + transaction.problems().join(QStringLiteral("\r\n")),
                                                   transaction.firstProblemFile());
    } catch (const platform::RuntimeFailure &failure) {
        dropQueuedSongs();
        return updateFailed(step, failure);
    }
    return UpdateResult::success();
}

namespace {

// A file beside the database that a removal rewrites, as it was read and as it is to be.
struct SideFileChange {
    QString path;
    platform::FileIdentity readAs;
    QByteArray bytes;
};

// Reads a side file for a removal. A link stands where the file should: it is left as it was, and
// `notes` says so. A failure to read it throws: the removal then changes nothing.
template <typename Change>
std::optional<SideFileChange> sideFileChange(const QString &path, const QString &what, QStringList &notes, Change change)
{
    const platform::FileIdentity readAs = platform::identityOf(path);
    if (!readAs.exists)
        return std::nullopt;
    if (readAs.isLink) {
        notes.append(QStringLiteral("%1 %2 is a symbolic link, so it was left as it was; it may now name the wrong songs.")
                         .arg(what, path));
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = change();
    if (!bytes)
        return std::nullopt;
    // Read as the file it was a moment ago: a change in between is seen at the swap.
    return SideFileChange{path, readAs, *bytes};
}

}  // namespace

UpdateResult clsITunesDB::removeSongsFromIPod(QList<qint32> &songList)
{
    sortSongList(songList);
    songList.erase(std::remove_if(songList.begin(), songList.end(),
                                  [this](qint32 index) { return index < 0 || index >= nbrIPodSongs; }),
                   songList.end());
    if (songList.isEmpty())
        return UpdateResult::silentFailure(UpdateStep::NothingToDo);
    if (!m_updateAllowed)
        return UpdateResult::silentFailure(UpdateStep::UpdatesDisallowed);
    if (m_updating)
        return UpdateSession::refusal(UpdateSession::Outcome::Nested);
    UpdateSession session(*this);
    if (const UpdateSession::Outcome outcome = session.begin(); outcome != UpdateSession::Outcome::Ready)
        return session.refusalFor(outcome);
    m_filesNotDeleted.clear();

    // Each song's file, judged before anything is changed: only a regular file in the iPod's music
    // folder, reached without a link, that no remaining song names is deleted; each refusal is said
    // on its song's line.
    const QSet<qint32> leaving(songList.begin(), songList.end());
    const SongFileGuard guard(*this, locationKeysOfSongs(*this, leaving));
    QStringList files;
    QStringList notes;
    QStringList journal;
    for (qint32 index : std::as_const(songList)) {
        const clsSong &song = m_songTable[static_cast<size_t>(index)];
        const SongFileGuard::Verdict verdict = guard.forLocation(song.filename);
        files.append(verdict.path);
        if (!verdict.refusal.isEmpty()) {
            notes.append(QStringLiteral(" (file not deleted: %1)").arg(verdict.refusal));
            m_filesNotDeleted.append(QStringLiteral("%1: not deleted, %2").arg(song.filename, verdict.refusal));
        } else if (verdict.shared) {
            notes.append(QStringLiteral(" (file kept: another song uses it)"));
        } else {
            notes.append(QString());
        }
        if (!verdict.path.isEmpty())
            journal.append(song.filename);
    }

    // An ID that a staying record shares with a leaving one still names a song: the playlists keep
    // their items of it (through the record that stays), and the podcast list too.
    QHash<quint32, qint32> stayingSlotOfID;
    for (qint32 i = 0; i < nbrIPodSongs; ++i) {
        const quint32 id = m_songTable[static_cast<size_t>(i)].ID;
        if (!leaving.contains(i) && !stayingSlotOfID.contains(id))
            stayingSlotOfID.insert(id, i);
    }
    QSet<quint32> removedIDs;
    for (qint32 index : std::as_const(songList)) {
        const quint32 id = m_songTable[static_cast<size_t>(index)].ID;
        if (!stayingSlotOfID.contains(id))
            removedIDs.insert(id);
    }

    // The rebuilt playlists leave the removed songs out; the tables are restored if the update fails.
    QList<std::pair<size_t, QList<qint32>>> savedSongs;
    for (size_t slot = 2; slot < m_playlistTable.size(); ++slot) {
        clsPlaylist &playlist = m_playlistTable[slot];
        bool moved = false;
        for (qint32 &entry : playlist.songs) {
            if (!leaving.contains(entry))
                continue;
            const auto staying = stayingSlotOfID.constFind(m_songTable[static_cast<size_t>(entry)].ID);
            if (staying == stayingSlotOfID.constEnd())
                continue;
            if (!moved)
                savedSongs.append({slot, playlist.songs});
            moved = true;
            entry = staying.value();
        }
    }
    QList<qint32> savedIDs;
    for (qint32 index : std::as_const(songList)) {
        clsSong &song = m_songTable[static_cast<size_t>(index)];
        savedIDs.append(song.ID);
        song.ID = 0;
    }
    QList<std::pair<size_t, QByteArray>> savedBuffers;
    for (size_t slot = 0; slot < m_playlistTable.size(); ++slot) {
        clsPlaylist &playlist = m_playlistTable[slot];
        if (playlist.useDataBuffer) {
            savedBuffers.append({slot, playlist.dataBuffer});
            playlist.dataBuffer = withoutItemsOfSongs(playlist.dataBuffer, removedIDs);
        }
    }
    const auto restoreTables = [&] {
        for (qsizetype i = 0; i < songList.size(); ++i)
            m_songTable[static_cast<size_t>(songList[i])].ID = savedIDs[i];
        for (const auto &[slot, buffer] : std::as_const(savedBuffers))
            m_playlistTable[slot].dataBuffer = buffer;
        for (const auto &[slot, songs] : std::as_const(savedSongs))
            m_playlistTable[slot].songs = songs;
    };

    // One line per step that did not work out; the notice names the first file concerned.
    QStringList untidied;
    QString firstUntidied;
    const auto untidy = [&](const QString &line, const QString &file) {
        untidied.append(line);
        if (firstUntidied.isEmpty())
            firstUntidied = file;
    };

    UpdateStep step = UpdateStep::Assemble;
    try {
        // The On-The-Go list and the play counts follow the songs that move: read now, so that a
        // failure to read them stops the removal before anything is changed, and swapped together
        // with the database.
        QStringList sideNotes;
        const std::optional<SideFileChange> onTheGo = sideFileChange(
            onTheGoPath(), QStringLiteral("The On-The-Go list"), sideNotes, [&] { return onTheGoAfterRemoval(onTheGoPath(), songList); });
        const std::optional<SideFileChange> playCounts =
            sideFileChange(playCountsPath(), QStringLiteral("The play counts file"), sideNotes, [&]() -> std::optional<QByteArray> {
                QByteArray bytes;
                switch (playCountsAfterRemoval(playCountsPath(), songList, nbrIPodSongs, &bytes)) {
                case PlayCountsOutcome::Rewritten: return bytes;
                case PlayCountsOutcome::NotAsExpected:
                    sideNotes.append(QStringLiteral("The play counts file %1 does not read as expected, so it was left as it "
                                                    "was: its counts and ratings may now stand beside the wrong songs.")
                                         .arg(playCountsPath()));
                    return std::nullopt;
                case PlayCountsOutcome::Absent:
                case PlayCountsOutcome::Unchanged: return std::nullopt;
                }
                return std::nullopt;
            });

        session.journalSongFiles(journal);
        DatabaseTransaction transaction(session);
        const QByteArray &old = session.verifiedBytes();
        const qint64 firstRecord = m_songTable[static_cast<size_t>(songList.first())].iTunesDBOffset - 1;
        QByteArray image;
        assembleDatabase(old, image, nbrIPodSongs - static_cast<qint32>(songList.size()),
                         [&](const QByteArray &source, QByteArray &target, qint64 songsStart) {
                             appendBlock(source, target, songsStart, firstRecord - songsStart);
                             for (qsizetype i = 0; i < songList.size(); ++i) {
                                 const clsSong &song = m_songTable[static_cast<size_t>(songList[i])];
                                 const qint64 end = song.iTunesDBOffset - 1 + song.entryLength;
                                 const qint64 next = i + 1 < songList.size()
                                                         ? m_songTable[static_cast<size_t>(songList[i + 1])].iTunesDBOffset - 1
                                                         : m_mhltListEndOffset - 1;
                                 appendBlock(source, target, end, next - end);
                                 emit songDeleted(song.Artist + QStringLiteral(" - ") + song.Title + notes[i]);
                             }
                             emit songDeleted(QString());
                             emit songDeleted(QStringLiteral("Writing changes to iPod database..."));
                         });
        for (const std::optional<SideFileChange> &change : {onTheGo, playCounts}) {
            if (change)
                transaction.replaceSideFile(change->path, change->bytes, change->readAs);
        }
        step = UpdateStep::Swap;
        if (transaction.commit(image) == DatabaseTransaction::Outcome::Changed) {
            restoreTables();
            return session.refusalFor(UpdateSession::Outcome::Changed);
        }
        emit songDeleted(QStringLiteral("Creating iTunesDB backup..."));
        for (const QString &line : std::as_const(sideNotes))
            untidy(line, QString());
        for (qsizetype i = 0; i < transaction.problems().size(); ++i)
            untidy(transaction.problems().at(i), i == 0 ? transaction.firstProblemFile() : QString());
    } catch (const platform::RuntimeFailure &failure) {
        restoreTables();
        return updateFailed(step, failure);
    }

    // The new database is in place: only now do the songs' files go. A failure is reported and the
    // update still stands.
    for (const QString &file : std::as_const(files)) {
        if (file.isEmpty() || !platform::fileExists(file))
            continue;
        try {
            platform::removeFile(file);
        } catch (const platform::RuntimeFailure &failure) {
            untidy(failure.description(), failure.path());
            m_filesNotDeleted.append(failure.description());
        }
    }
    session.end();
    UpdateResult result = UpdateResult::success();
    if (!untidied.isEmpty())
        result = UpdateResult::successWithNotice(UpdateStep::TidyUp, MessageKind::Error,
                                                 QStringLiteral("The songs were removed from the iPod's database, but not "
                                                                "everything could be tidied up:\r\n\r\n")
                                                     + untidied.join(QStringLiteral("\r\n")),
                                                 firstUntidied);

    parseDBFile();
    emit databaseReread();
    emit songDeleted(QStringLiteral("Process complete!"));
    return result;
}
