#pragma once

#include "database/updateresult.h"
#include "toipod/audioformat.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class clsITunesDB;
class IMP3TagReader;
class IProgress;
class ImportListModel;

// The most rows one run copies; exactly this many still go.
constexpr int kMaxRowsPerRun = 5000;
// The megabytes that must stay free on the iPod after the copy.
constexpr qint32 kMinFreeMBAfterCopy = 10;

// The To iPod command's checks before its window opens: the update guard (a database that did
// not read as expected, an iPod Shuffle), then whether the tag reader can be used. A success lets
// the window open; a failure carries the message to show.
UpdateResult checkToIPodCommand(const clsITunesDB &db, IMP3TagReader &reader);

// The text shown when the tag reader cannot be used.
QString tagReaderMissingMessage();

// One song to be copied onto the iPod, as the import list or the command line gathered it.
struct NewSong {
    QString path;  // the file's full path on this computer
    QString title;
    QString artist;
    QString album;
    QString genre;
    qint32 track = 0;
    qint32 bitrate = 0;  // kbit/s
    qint32 length = 0;   // seconds
    qint64 size = 0;     // bytes
    AudioFacts facts;
    bool duplicate = false;  // marked as already on the iPod or in the list
};

// The songs' size in whole megabytes, the running total made whole after each song.
qint32 newSongsSizeMB(const QList<NewSong> &songs);
// The list's size in whole megabytes, every row counted, the running total made whole after each
// row (three rows of 0.4 MB make 0).
qint32 importListSizeMB(const ImportListModel &list);
// Whether a run may copy this many rows.
bool rowCountAllowed(int rows);
// Whether the space left after copying `listMB` would still be at least 10 MB. An unknown free
// space (nullopt: the file system does not say) passes.
bool freeSpaceAllowed(std::optional<qint64> freeBytes, qint32 listMB);

// The space the user may still write on the file system of `ipodRoot`, in bytes; nullopt when the
// file system reports no sizes at all (fusefat reports a total of 0).
std::optional<qint64> ipodFreeSpace(const QString &ipodRoot);

// How a run ended, for the window: the result to present (empty message on success), whether the
// database was written and read again (the main window then refreshes its view), and the totals
// given to the report.
struct CopyToIPodOutcome {
    UpdateResult result;
    bool written = false;
    qint32 totalFiles = 0;
    qint32 totalData = 0;  // megabytes: the files' bytes summed, then rounded
    // Rows the database would not queue (each told in a warning); the others were copied.
    QList<UserMessage> refusals;
};

// The Copy to iPod run, for the window and the command line alike: the row and free-space checks, one song record per row queued, the
// database written once with the files copied, read again, and the report given through the
// progress. On a failure the caller closes the progress. The write list is empty afterwards in
// every case. A failed re-read throws platform::RuntimeFailure like a failed start-up read.
class CopyToIPodRun {
public:
    using FreeSpaceProbe = std::function<std::optional<qint64>(const QString &ipodRoot)>;

    CopyToIPodRun(clsITunesDB &db, IProgress &progress);

    // Asked once, after the checks, when songs are marked as duplicates: whether to copy them
    // again (true) or skip them. Without a question they are copied.
    using DuplicateQuestion = std::function<bool(int duplicates)>;

    // Tests give the free space here; by default it is asked of the file system.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }
    void setDuplicateQuestion(DuplicateQuestion question) { m_duplicateQuestion = std::move(question); }

    // Copies `songs` in their order.
    CopyToIPodOutcome run(const QList<NewSong> &songs);
    // Copies every row of the list, selected or not, in list order.
    CopyToIPodOutcome run(const ImportListModel &list);

private:
    clsITunesDB &m_db;
    IProgress &m_progress;
    FreeSpaceProbe m_freeSpace;
    DuplicateQuestion m_duplicateQuestion;
};
