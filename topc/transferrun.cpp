/*
 * Copies songs from the iPod database into a folder on the PC and totals the run. run chooses
 * between whole playlists and loose songs and hands each group to copySongsToFolder. For each
 * song, copySongsToFolder checks where the target lands, makes its folders, resolves the source
 * and copies it through smartCopy, then reports it through reportSong. Bytes and m_failed
 * accumulate across all groups of one run. The exported-song list gathered along the way feeds
 * writeImportFile once every copy is done.
 */
#include "topc/transferrun.h"

#include "common/filehelpers.h"
#include "common/progress.h"
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/messagebox.h"
#include "platform/runtimefailure.h"
#include "topc/clsITunesExporter.h"
#include "topc/filenametemplate.h"

#include <QFileInfo>


TransferRun::TransferRun(clsITunesDB &db, IProgress &progress, IFileExistsDialog &dialog)
    : m_db(db), m_progress(progress), m_dialog(dialog)
{
}

// A tag with no '/' before it cuts `cleaned` down to an empty string before the separator is
// added.
QString importFileFolder(const QString &folder)
{
    QString cleaned = folder;
    removeInvalidChars(cleaned, true);
    const qsizetype tag = cleaned.indexOf(kPlaylistNameTag);
    if (tag >= 0)
        cleaned = cleaned.left(cleaned.lastIndexOf(QLatin1Char('/'), tag) + 1);
    return withTrailingSeparator(cleaned);
}

TransferTotals TransferRun::run(const TransferRequest &request)
{
    TransferTotals totals;
    QList<clsExportedSong> exportedSongs;
    qint64 bytes = 0;
    // Both counters are reset here, so a second run on the same object starts from zero.
    m_failed = 0;
    resetSmartCopy();
    m_progress.BeginTransaction();

    if (request.playlists) {
        for (qint32 slot : request.items) {
            // Out-of-range slots are skipped silently and add nothing to totalFiles.
            if (slot < 0 || slot >= m_db.nbrIPodPlaylists)
                continue;
            // Copied: the playlist table is the database's, and a long run lets other work in.
            const clsPlaylist playlist = m_db.getPlaylist(slot);
            // Every song of the playlist counts as selected, whether or not its copy later
            // succeeds.
            totals.totalFiles += qint32(playlist.songs.size());
            m_progress.AddNewSection(QStringLiteral("Transferring playlist [") + playlist.Title + QLatin1Char(']'));
            const QString folder = folderForPlaylist(request.folder, playlist.Title);
            bytes += copySongsToFolder(playlist.songs, folder, request.format, exportedSongs);
        }
    } else {
        m_progress.AddNewSection(QStringLiteral("Transferring selected songs..."));
        totals.totalFiles += qint32(request.items.size());
        bytes += copySongsToFolder(request.items, request.folder, request.format, exportedSongs);
    }
    // The bytes are summed and rounded once: rounding each song would count small files as nothing.
    totals.totalData = wholeMegabytesOf(bytes);
    totals.failedSongs = m_failed;
    // With nothing selected, no import file is written and EndTransaction is not called. The
    // caller gives the warning instead.
    if (totals.totalFiles <= 0)
        return totals;

    if (request.createImportFile)
        writeImportFile(request.folder, exportedSongs, totals);
    m_progress.EndTransaction(totals.totalFiles, totals.totalData, true);
    return totals;
}

namespace {

QString writeError(const QString &target, const QString &reason)
{
    return QStringLiteral(" - There was a problem writing file ") + target + QLatin1Char('(') + reason +
           QStringLiteral(")\r\n");
}

// The nearest folder along `path` that exists: where a link out of the chosen folder would show.
QString nearestExistingFolder(QString path)
{
    // The walk climbs one level per step until it reaches a directory. The parent == path test
    // stops it at the top, where path() no longer shrinks the string.
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// Why the copy may not go to `target`: it would land outside `folder`, or a folder on its way is a
// link leading out of it. Empty when it may.
QString placeRefusal(const QString &target, const QString &folder)
{
    if (!liesInsideFolder(target, folder))
        return QStringLiteral("outside the chosen folder");
    // canonicalFilePath resolves links and is empty for a folder that does not exist. In that case
    // only the first check applies.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString existing = nearestExistingFolder(QFileInfo(target).absolutePath());
    // Take a chosen folder /home/u/Music whose subfolder Rock is a link to /tmp. The nearest
    // existing folder, /home/u/Music/Rock, resolves to /tmp, which lies outside, so the copy is
    // refused.
    if (!realFolder.isEmpty() && !liesInsideFolder(QFileInfo(existing).canonicalFilePath(), realFolder))
        return QStringLiteral("a folder on the way leads outside the chosen folder");
    return {};
}

}  // namespace

qint64 TransferRun::copySongsToFolder(const QList<qint32> &songs, const QString &fldr, const QString &format,
                                      QList<clsExportedSong> &exportedSongs)
{
    const QString root = m_db.ipodRoot();
    if (songs.isEmpty())
        return 0;
    m_progress.SetupVars(qint32(songs.size()) + 2, QStringLiteral("Transferring songs - Please wait..."));
    qint64 total = 0;
    for (qint32 index : songs) {
        const clsSong song = m_db.getSong(index);
        const QString target = fldr + fittedTargetName(buildSongFileName(song, format), songFileExtension(song.filename));
        const QString fileName = QFileInfo(target).fileName();
        SongTransferred outcome{index, target, false, {}};

        // Nothing is made or written unless the target lies inside the chosen folder.
        QString refusal = placeRefusal(target, fldr);
        if (refusal.isEmpty()) {
            try {
                // The check is repeated after the folders are made. The target's own folder now
                // exists, so any link along the way is resolved right up to it.
                createFolders(target);
                refusal = placeRefusal(target, fldr);
            } catch (const platform::RuntimeFailure &failure) {
                // A failure to make the folders becomes this song's error instead of ending the
                // run.
                refusal = failure.description();
            }
        }
        if (!refusal.isEmpty())
            outcome.errors = writeError(target, refusal);
        // The progress advances once for every song, whether it was refused, copied or failed.
        m_progress.Increment(fileName);
        if (refusal.isEmpty()) {
            // A location that would leave the iPod resolves to nothing: no file is read for it, and
            // it is reported as missing under the name the database gives. The file itself is
            // opened without following links below the iPod's root.
            const std::optional<QString> source = platform::resolveIPodPath(root, song.filename);
            // An unresolvable location gets a failed result built here. Its message names the root
            // joined to the database path, with backslashes turned into slashes.
            const SmartCopyResult copy =
                source ? smartCopy(SongSource(*source, root), target, m_dialog, m_keepResponsive)
                       : SmartCopyResult{false, target,
                                         missingSourceError(root + QString(song.filename).replace(QLatin1Char('\\'),
                                                                                                  QLatin1Char('/'))),
                                         0};
            // The copy's own target replaces the planned one in the outcome and in the exported
            // record.
            outcome.target = copy.target;
            outcome.copied = copy.copied;
            outcome.errors = copy.errors;
            if (copy.copied)
                total += copy.bytesCopied;
        }
        // exportedSongs gets one record per song, copied or not.
        exportedSongs.append({index, outcome.target});
        reportSong(outcome);
        // Events are let through after every song, so the window stays live during a long run.
        if (m_keepResponsive)
            m_keepResponsive();
    }
    return total;
}

void TransferRun::reportSong(const SongTransferred &song)
{
    // Failures are counted before the observer check, so m_failed is right whether or not an
    // observer is set.
    if (!song.errors.isEmpty())
        ++m_failed;
    // Once an observer is set, it alone sees the song, and no message box is shown.
    if (m_observer) {
        m_observer(song);
        return;
    }
    if (!song.errors.isEmpty())
        platform::showMessage(platform::MessageIcon::Error, smartCopyErrorMessage(song.errors));
}

void TransferRun::writeImportFile(const QString &folder, const QList<clsExportedSong> &exportedSongs,
                                  TransferTotals &totals)
{
    m_progress.AddNewSection(QStringLiteral("Creating iTunes import file..."));
    const QString target = importFileFolder(folder);
    clsITunesExporter exporter(m_db);
    // Making the folder and writing the file share one try block. Either failure becomes a
    // progress line and leaves totals.importFile empty.
    try {
        createFolders(target);
        exporter.createImportFile(target, exportedSongs);
    } catch (const platform::RuntimeFailure &failure) {
        m_progress.Increment(QStringLiteral("The iTunes import file could not be written: ") +
                             failure.description());
        return;
    }
    totals.importFile = target + QStringLiteral("iTunes Import.xml");
    m_progress.Increment(QStringLiteral("Created ") + totals.importFile + QStringLiteral(".  "));
    m_progress.Increment(QStringLiteral("Use this file to import the copied music to iTunes (File->Import)"));
}
