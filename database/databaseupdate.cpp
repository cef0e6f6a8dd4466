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
#include "database/songlocations.h"
#include "database/updatesession.h"
#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/realfolders.h"
#include "platform/runtimefailure.h"
#include "platform/songfiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using platform::BinaryFile;

namespace {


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

void appendBlock(BinaryFile &old, BinaryFile &out, qint64 from, qint64 count)
{
    copyFileBlock(old, out, from + 1, out.length() + 1, count);
}

}  // namespace

void clsITunesDB::sortSongList(QList<qint32> &songList)
{
    std::sort(songList.begin(), songList.end());
    songList.erase(std::unique(songList.begin(), songList.end()), songList.end());
}

void clsITunesDB::assembleDatabase(BinaryFile &old, BinaryFile &out, qint32 newSongCount, const SongListWriter &writeSongs)
{
    appendBlock(old, out, 0, m_headerLength);
    QByteArray playlistSection;
    for (const DatabaseSection &section : std::as_const(m_sections)) {
        if (section.offset == m_songSectionOffset) {
            const qint64 newSectionStart = out.length();
            const qint64 songsStart = m_songListOffset + old.readU32(m_songListOffset + 4);
            appendBlock(old, out, section.offset, songsStart - section.offset);
            out.writeU32(newSectionStart + (m_songListOffset - section.offset) + 8, static_cast<quint32>(newSongCount));
            writeSongs(old, out, songsStart);
            // Anything the section holds behind its song list is kept.
            const qint64 listEnd = m_mhltListEndOffset - 1;
            appendBlock(old, out, listEnd, section.offset + section.length - listEnd);
            out.writeU32(newSectionStart + 8, static_cast<quint32>(out.length() - newSectionStart));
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
    out.writeU32(8, static_cast<quint32>(out.length()));
    // The image is complete: the iPod's signature goes in before it is put in place.
    applyDeviceSignature(out, m_deviceSigning);
}

UpdateResult clsITunesDB::addSongToWriteList(const clsSong &song)
{
    if (m_updating)
        return UpdateSession::refusal(UpdateSession::Outcome::Nested);
    const qint64 sizeBytes = static_cast<qint64>(roundHalfEven(song.filesize));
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
    QString iPodFile;
    const QString fileName = freeSongFileName(folder, songID, &iPodFile);
    strings += buildStringRecord(QStringLiteral(":ipod_control:Music:") + folder + QLatin1Char(':') + fileName, 1, 2);
    strings += buildStringRecord(QStringLiteral("MPEG audio file"), 1, 6);
    stringCount += 2;

    m_newSongRecords += buildSongHeader(stringCount, strings.size(), songID, sizeBytes, song.length, song.trackNbr,
                                        song.bitrate);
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

QString clsITunesDB::freeSongFileName(const QString &folder, quint32 songID, QString *path) const
{
    // Another writer may have renumbered the songs (libgpod does on every write), so the ID-based
    // name can belong to an existing song's file: then the next free one.
    const QString base = QString::number(songID);
    for (int attempt = 0;; ++attempt) {
        const QString name = attempt == 0 ? base + QStringLiteral(".mp3") : QStringLiteral("%1_%2.mp3").arg(base).arg(attempt);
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
        const QString databaseFile = databasePath();
        DatabaseTransaction transaction(databaseFile, backupPath());
        {
            BinaryFile old(databaseFile, BinaryFile::Mode::Read);
            assembleDatabase(old, transaction.newDatabase(), m_totalSongCount,
                             [&](BinaryFile &source, BinaryFile &out, qint64 songsStart) {
                                 appendBlock(source, out, songsStart, m_mhltListEndOffset - 1 - songsStart);
                                 out.append(newRecords);
                             });
        }
        step = UpdateStep::CopySongFile;
        QStringList created;
        for (const clsImportFile &file : importFiles)
            created.append(relativeToRoot(m_root, file.iPodFile));
        session.journalSongFiles(created);
        // A freshly formatted iPod may have no music folder yet.
        platform::makeRealFoldersBelow(m_root, musicFolderPath());
        const QString realMusic = platform::realPathOf(musicFolderPath());
        for (const clsImportFile &file : importFiles) {
            emit songFileCopying(QFileInfo(file.filename).fileName());
            platform::makeRealFoldersBelow(m_root, QFileInfo(file.iPodFile).path());
            // Only a new file, in a folder that really lies in the iPod's music folder.
            if (const QString refusal = platform::refusalToWriteSongFile(file.iPodFile, realMusic); !refusal.isEmpty())
                throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess,
                                               QStringLiteral("Cannot copy a song to %1: %2.").arg(file.iPodFile, refusal));
            platform::copyFileNew(file.filename, file.iPodFile);
            transaction.addCopiedFile(file.iPodFile);
        }
        step = UpdateStep::Swap;
        transaction.commit();
    } catch (const platform::RuntimeFailure &failure) {
        dropQueuedSongs();
        return updateFailed(step, failure);
    }
    m_mhltListEndOffset += static_cast<qint32>(newRecords.size());
    return UpdateResult::success();
}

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
    // folder that no remaining song names is deleted; each refusal is said on its song's line.
    const QSet<qint32> leaving(songList.begin(), songList.end());
    const SongFileGuard guard(*this, locationKeysOfSongs(*this, leaving));
    QStringList files;
    QStringList notes;
    QStringList journal;
    QSet<quint32> removedIDs;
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
        removedIDs.insert(song.ID);
    }

    // The rebuilt playlists leave the removed songs out; the tables are restored if the update fails.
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
    };

    UpdateStep step = UpdateStep::Assemble;
    try {
        const QString databaseFile = databasePath();
        session.journalSongFiles(journal);
        DatabaseTransaction transaction(databaseFile, backupPath());
        BinaryFile old(databaseFile, BinaryFile::Mode::Read);
        const qint64 firstRecord = m_songTable[static_cast<size_t>(songList.first())].iTunesDBOffset - 1;
        assembleDatabase(old, transaction.newDatabase(), nbrIPodSongs - static_cast<qint32>(songList.size()),
                         [&](BinaryFile &source, BinaryFile &target, qint64 songsStart) {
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
        old.close();
        emit songDeleted(QStringLiteral("Creating iTunesDB backup..."));
        step = UpdateStep::Swap;
        transaction.commit();
    } catch (const platform::RuntimeFailure &failure) {
        restoreTables();
        return updateFailed(step, failure);
    }

    // The new database is in place: only now do the songs' files go, and the On-The-Go list follows
    // the songs that moved. Neither can make the database wrong any more, so a failure is reported
    // and the update still stands.
    QStringList notDeleted;
    QString firstUntidied;
    // One line per step that did not work out; the notice names the first file concerned.
    const auto untidied = [&](const QString &line, const QString &file) {
        notDeleted.append(line);
        if (firstUntidied.isEmpty())
            firstUntidied = file;
    };
    for (const QString &file : std::as_const(files)) {
        if (file.isEmpty() || !platform::fileExists(file))
            continue;
        try {
            platform::removeFile(file);
        } catch (const platform::RuntimeFailure &failure) {
            untidied(failure.description(), failure.path());
            m_filesNotDeleted.append(failure.description());
        }
    }
    try {
        rewriteOnTheGo(onTheGoPath(), songList);
    } catch (const platform::RuntimeFailure &failure) {
        untidied(failure.description(), failure.path());
    }
    try {
        if (remapPlayCounts(playCountsPath(), songList, nbrIPodSongs) == PlayCountsOutcome::NotAsExpected) {
            untidied(QStringLiteral("The play counts file %1 does not read as expected, so it was left as it was: its "
                                    "counts and ratings may now stand beside the wrong songs.")
                         .arg(playCountsPath()),
                     playCountsPath());
        }
    } catch (const platform::RuntimeFailure &failure) {
        untidied(failure.description(), failure.path());
    }
    session.end();
    UpdateResult result = UpdateResult::success();
    if (!notDeleted.isEmpty())
        result = UpdateResult::successWithNotice(UpdateStep::TidyUp, MessageKind::Error,
                                                 QStringLiteral("The songs were removed from the iPod's database, but not "
                                                                "everything could be tidied up:\r\n\r\n")
                                                     + notDeleted.join(QStringLiteral("\r\n")),
                                                 firstUntidied);

    parseDBFile();
    emit databaseReread();
    emit songDeleted(QStringLiteral("Process complete!"));
    return result;
}
