#pragma once

#include "common/rounding.h"
#include "toipod/audioformat.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class clsITunesDB;
class DuplicateFinder;
class IMP3TagReader;
struct NewSong;
enum class DuplicateOf;

// The columns of the import list, in order.
namespace ImportColumn {
constexpr int Title = 0;
constexpr int Artist = 1;
constexpr int Album = 2;
constexpr int Genre = 3;
constexpr int Track = 4;
constexpr int Bitrate = 5;
constexpr int Length = 6;
constexpr int FileSize = 7;
constexpr int FileName = 8;
constexpr int ActualLength = 9;  // hidden in the window: seconds
constexpr int ActualSize = 10;   // hidden in the window: bytes
constexpr int Count = 11;
constexpr int LastEditable = Track;  // columns 0 to 4 take edited values
}  // namespace ImportColumn

// One row: the texts of columns 0 to 8 and the exact numbers of columns 9 and 10.
struct ImportRow {
    QString cells[ImportColumn::ActualLength];
    qint32 actualLength = 0;  // seconds
    qint64 actualSize = 0;    // bytes
    AudioFacts facts;         // the stream's kind and sample rate, as read
    bool duplicate = false;   // already on the iPod or in the list when it was added
};

// The four panels of the Copy to iPod window's status bar.
struct StatusFigures {
    QString songs;     // "12 songs"
    QString selected;  // "Selected: 3 songs"
    QString playTime;  // "Play time: 00:12:05"
    QString size;      // "Size: 14MB"
};

// Dropped paths sorted for adding: the folders in drop order (each added with its subfolders),
// then the MP3 files in drop order.
struct DropSplit {
    QStringList folders;
    QStringList files;
};

// The MP3 files gathered for copying onto the iPod, one row per file in the order of adding (the
// same file may be added twice). Reading, editing and the totals live here; the window shows it.
class ImportListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Whether a row is a duplicate (bool), for the view's mark.
    static constexpr int DuplicateRole = Qt::UserRole + 1;

    // `reader` (not owned) reads every file added; without one, TagLib's reader is used.
    explicit ImportListModel(IMP3TagReader *reader = nullptr, QObject *parent = nullptr);
    ~ImportListModel() override;

    // Rows added from now on are marked when their song is on this iPod (not owned) or already in
    // the list; nullptr: no marks.
    void setDuplicateSource(clsITunesDB *db);
    // The rows marked as duplicates.
    int duplicateCount() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Tests: the files added from now on are read with `reader` (not owned); nullptr: TagLib's.
    void setTagReader(IMP3TagReader *reader);

    const ImportRow &row(int r) const { return m_rows[static_cast<size_t>(r)]; }
    QString cell(int r, int column) const;

    // Reads one file and appends its row; a file that can't be read gets no row and its path is
    // kept for the unreadable report. True when a row was added.
    bool addImportRow(const QString &path);
    // Adds each non-empty path in order. `beforeEach(i, n)` (i from 1) runs before each file, so
    // a window can show its progress and keep painting; when it answers false, the adding stops
    // there.
    void addImportRows(const QStringList &paths, const std::function<bool(int i, int n)> &beforeEach = {});

    // "The following files couldn't be read:" CR LF and each path with CR LF, or empty when every
    // file was read; empties the report.
    QString takeUnreadableReport();

    // Removes the rows (0-based, any order, duplicates allowed).
    void removeRows(const QList<int> &rows);
    // Writes `value` as typed into `column` (0 to 4) of every row listed. An empty value changes
    // nothing; false then, or for a column that cannot be edited.
    bool setColumnValue(const QList<int> &rows, int column, const QString &value);

    StatusFigures statusFigures(const QList<int> &selectedRows) const;

    // Every row as a song for the copy run, in list order, with the values as edited and the marks.
    QList<NewSong> newSongs() const;

    // Orders the rows by a column, as a click on its header does: the numbers of Track, Bitrate,
    // Length and File Size by value, the texts as the user's language orders words, case aside;
    // equal rows keep their order. A column of -1 leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<ImportRow> m_rows;
    QString m_unreadableFiles;
    std::unique_ptr<IMP3TagReader> m_ownReader;  // TagLib's, when no reader was given
    IMP3TagReader *m_reader = nullptr;
    clsITunesDB *m_duplicateSource = nullptr;
    // Made when a row is added and dropped when the list changes otherwise, so it knows the rows.
    std::unique_ptr<DuplicateFinder> m_duplicates;
};

// A running total of whole megabytes with one more file of `bytes` added: the total is made whole
// after each file (halves to even), so three files of 0.4 MB make 0.
double addWholeMegabytes(double totalMB, qint64 bytes);

// The headers of the eleven columns.
QString importColumnHeader(int column);
// A size in bytes as the list shows it: megabytes to one decimal, "3.5 MB", "4 MB".
QString importFileSizeText(qint64 bytes);
// Appends the music files of `folder` (isMusicFileName), after those of every folder below it when
// `recurse`: the deepest folders first. Files and sibling folders come in natural name order ("2"
// before "10"). A folder that cannot be listed is skipped.
void gatherMusicFiles(const QString &folder, bool recurse, QStringList &files);
// Folders (existing ones) and the other paths that contain a music file's extension anywhere, any case.
DropSplit splitDroppedPaths(const QStringList &paths);
// A whole number from 0 to 65535, as a track number must be.
bool isValidTrackNumber(const QString &value);
