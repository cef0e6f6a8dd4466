#pragma once

#include "database/clsExportedSong.h"
#include "topc/modSmartCopy.h"

#include <QList>
#include <QString>

#include <functional>

class clsITunesDB;
class IProgress;

// What one transfer copies: whole playlists (each into the folder with "(Playlist name)" replaced
// by its title) or songs.
struct TransferRequest {
    QString folder;  // checked and cleaned, ending in "/"
    QString format;  // the filename template
    bool playlists = false;
    QList<qint32> items;  // playlist slots or song indices
    bool createImportFile = false;
};

// One song's fate, for a front end that lists them.
struct SongTransferred {
    qint32 songIndex = 0;
    QString target;
    bool copied = false;
    QString errors;  // empty unless the copy failed
};

struct TransferTotals {
    qint32 totalFiles = 0;  // songs selected, copied or not
    qint32 totalData = 0;   // megabytes copied: the bytes of every copy summed, then rounded
    qint32 failedSongs = 0;
    QString importFile;     // the iTunes import file written, empty when none
};

// The transfer to the PC, behind the Copy to PC window and the command line: every song copied
// through smartCopy, progress reported, the iTunes import file and the report at the end.
class TransferRun {
public:
    TransferRun(clsITunesDB &db, IProgress &progress, IFileExistsDialog &dialog);

    // Called after each song; by default failures are shown in an error message box.
    void setSongObserver(std::function<void(const SongTransferred &)> observer) { m_observer = std::move(observer); }
    void setKeepResponsive(platform::KeepResponsive keepResponsive) { m_keepResponsive = std::move(keepResponsive); }

    // Runs the transfer. With no song selected at all, nothing is written and the report is not
    // given (totalFiles 0): the caller warns.
    TransferTotals run(const TransferRequest &request);

    // Copies `songs` into `fldr` (ending in "/"), appending one record per song to
    // `exportedSongs`; returns the bytes copied. No copy is made outside `fldr`.
    qint64 copySongsToFolder(const QList<qint32> &songs, const QString &fldr, const QString &format,
                             QList<clsExportedSong> &exportedSongs);

private:
    void reportSong(const SongTransferred &song);
    void writeImportFile(const QString &folder, const QList<clsExportedSong> &exportedSongs, TransferTotals &totals);

    clsITunesDB &m_db;
    IProgress &m_progress;
    IFileExistsDialog &m_dialog;
    platform::KeepResponsive m_keepResponsive;
    std::function<void(const SongTransferred &)> m_observer;
    qint32 m_failed = 0;
};

inline const QString kNothingTransferredMessage =
    QStringLiteral("The playlist(s) you selected contained 0 songs.  Nothing was transferred to your computer!");

// The folder the iTunes import file goes into: `folder` cleaned with the folder rule, cut before a
// "(Playlist name)" that several playlists left in it.
QString importFileFolder(const QString &folder);
