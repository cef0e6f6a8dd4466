/*
 * Backs the import window's table. Each added path is read through the tag reader into an
 * ImportRow: its cells hold the editable texts, and its actual length and size keep the file's
 * values. Each row can also be checked for duplicates against the iPod and the earlier rows. The
 * DuplicateFinder is built on the first add after a reset, and it first checks every existing row.
 * It is reset when a batch starts, rows are removed or the source changes, because it remembers
 * every song it saw. newSongs turns the rows into the NewSong records CopyToIPodRun copies.
 */
#include "toipod/importlist.h"

#include "common/format.h"
#include "common/rounding.h"
#include "toipod/audioformat.h"
#include "toipod/clsMP3File.h"
#include "toipod/clsTagLibMP3Wrapper.h"
#include "toipod/copytoipodrun.h"
#include "toipod/duplicates.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// Indexed by ImportColumn; the array's size ties the list to Count.
const char *const kHeaders[ImportColumn::Count] = {
    "Title (F2)", "Artist (F3)", "Album (F4)", "Genre (F5)", "Track Nbr (F6)", "Bitrate",
    "Length",     "File Size",   "FileName",   "ActualLength", "ActualSize",
};

ImportRow rowFor(const clsMP3File &file, const QString &path)
{
    ImportRow row;
    row.cells[ImportColumn::Title] = file.Title;
    row.cells[ImportColumn::Artist] = file.Artist;
    row.cells[ImportColumn::Album] = file.Album;
    row.cells[ImportColumn::Genre] = file.Genre;
    // Padded to two digits: track 3 shows as "03".
    row.cells[ImportColumn::Track] = QStringLiteral("%1").arg(file.Track, 2, 10, QLatin1Char('0'));
    row.cells[ImportColumn::Bitrate] = QString::number(file.bitrate);
    row.cells[ImportColumn::Length] = formatMinSec(file.length);
    row.cells[ImportColumn::FileSize] = importFileSizeText(file.filesize);
    row.cells[ImportColumn::FileName] = path;
    // The actual values are kept apart from the cells; sorting, the status figures and the copy
    // use them for length and size.
    row.actualLength = file.length;
    row.actualSize = file.filesize;
    row.facts = file.facts;
    return row;
}

// Names as people count them: a run of digits compares by its value ("Track 2" before "Track 10"),
// the rest without regard to case. Independent of the locale, which may not order numbers.
int compareNaturally(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits in both names compare by value rather than character by character.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros aside, a longer run is the larger number.
            const QStringView digitsA = QStringView(a).mid(i, endA - i);
            const QStringView digitsB = QStringView(b).mid(j, endB - j);
            const auto significant = [](QStringView digits) {
                qsizetype k = 0;
                // The condition k + 1 keeps the last zero, so "000" becomes "0" rather than empty.
                while (k + 1 < digits.size() && digits[k] == QLatin1Char('0'))
                    ++k;
                return digits.mid(k);
            };
            const QStringView x = significant(digitsA);
            const QStringView y = significant(digitsB);
            // "Track 10" against "Track 2": "10" is longer than "2", so it is the larger number
            // and the result is 1.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            // With equal lengths, comparing the digits as text gives the numeric order.
            if (const int order = x.compare(y); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out first, that shorter name sorts first.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names equal but for case or leading zeros fall back to an exact comparison, so the order
    // stays fixed: "01" and "1" still differ.
    return a.compare(b);
}

QFileInfoList inNaturalOrder(QFileInfoList entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return compareNaturally(a.fileName(), b.fileName()) < 0;
    });
    return entries;
}

NewSong songOf(const ImportRow &entry)
{
    NewSong song;
    song.title = entry.cells[ImportColumn::Title];
    song.artist = entry.cells[ImportColumn::Artist];
    song.album = entry.cells[ImportColumn::Album];
    song.genre = entry.cells[ImportColumn::Genre];
    // Edits of the track are checked when they are made, so the text is a whole number here.
    song.track = entry.cells[ImportColumn::Track].trimmed().toInt();
    song.bitrate = entry.cells[ImportColumn::Bitrate].toInt();
    song.path = entry.cells[ImportColumn::FileName];
    song.length = entry.actualLength;
    song.size = entry.actualSize;
    song.facts = entry.facts;
    song.duplicate = entry.duplicate;
    return song;
}

void gatherInto(const QString &folder, bool recurse, QStringList &files, QSet<QString> &visited)
{
    // A link that leads back up the tree would otherwise be searched for ever.
    const QString real = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty for a folder that does not exist. Keying visits by canonical
    // path searches each real folder once, even when links reach it twice.
    if (real.isEmpty() || visited.contains(real))
        return;
    visited.insert(real);
    const QDir dir(folder);
    // Subfolders are gathered first, so their files come before the folder's own files.
    if (recurse) {
        const QFileInfoList subfolders = inNaturalOrder(dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted));
        for (const QFileInfo &sub : subfolders)
            gatherInto(sub.filePath(), true, files, visited);
    }
    const QFileInfoList entries = inNaturalOrder(dir.entryInfoList(QDir::Files, QDir::Unsorted));
    for (const QFileInfo &entry : entries) {
        if (isMusicFileName(entry.fileName()))
            files.append(entry.filePath());
    }
}

}  // namespace

// With no reader given, the model owns a TagLib wrapper; a reader that is given is borrowed, not
// owned.
ImportListModel::ImportListModel(IMP3TagReader *reader, QObject *parent)
    : QAbstractTableModel(parent),
      m_ownReader(reader == nullptr ? std::make_unique<clsTagLibMP3Wrapper>() : nullptr),
      m_reader(reader == nullptr ? m_ownReader.get() : reader)
{
}

ImportListModel::~ImportListModel() = default;

void ImportListModel::setTagReader(IMP3TagReader *reader)
{
    // The model's own reader is made only when needed and kept once made.
    if (!reader && !m_ownReader)
        m_ownReader = std::make_unique<clsTagLibMP3Wrapper>();
    m_reader = reader ? reader : m_ownReader.get();
}

int ImportListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ImportListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ImportColumn::Count;
}

QString ImportListModel::cell(int r, int column) const
{
    const ImportRow &entry = row(r);
    switch (column) {
    // The two numeric columns come from the actual values, not from cells.
    case ImportColumn::ActualLength:
        return QString::number(entry.actualLength);
    case ImportColumn::ActualSize:
        return QString::number(entry.actualSize);
    default:
        return entry.cells[column];
    }
}

QVariant ImportListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ImportColumn::Count)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    if (role == DuplicateRole)
        return row(index.row()).duplicate;
    if (role == Qt::ToolTipRole && row(index.row()).duplicate)
        return QStringLiteral("This song is already on the iPod or in the list");
    return {};
}

QVariant ImportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ImportColumn::Count)
        return importColumnHeader(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ImportListModel::addImportRow(const QString &path)
{
    clsMP3File file;
    // The path and any reason go into a CRLF-separated list that takeUnreadableReport hands out
    // and clears.
    if (!file.getInfo(path, *m_reader)) {
        m_unreadableFiles += path;
        if (!file.unreadableReason.isEmpty())
            m_unreadableFiles += QStringLiteral(" (") + file.unreadableReason + QLatin1Char(')');
        m_unreadableFiles += QLatin1String("\r\n");
        return false;
    }
    ImportRow row = rowFor(file, path);
    if (m_duplicateSource) {
        // Existing rows are checked without heads, so their files are read again if needed; each
        // new row is then compared against them too.
        if (!m_duplicates) {
            // A fresh view of the iPod, and of the rows as they stand.
            m_duplicates = std::make_unique<DuplicateFinder>(*m_duplicateSource);
            for (const NewSong &song : newSongs())
                m_duplicates->check(song);
        }
        // The head the tag reader kept is passed on, so the finder does not read the file a second
        // time.
        row.duplicate = m_duplicates->check(songOf(row), file.head) != DuplicateOf::None;
    }
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return true;
}

void ImportListModel::addImportRows(const QStringList &paths, const std::function<bool(int i, int n)> &beforeEach)
{
    // The iPod may have changed since the last add.
    m_duplicates.reset();
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
        // beforeEach gets a 1-based index and the count. Returning false stops the batch, and rows
        // already added stay.
        if (beforeEach && !beforeEach(i + 1, n))
            return;
        // Empty paths are skipped without being reported as unreadable.
        if (!paths[i].isEmpty())
            addImportRow(paths[i]);
    }
}

QString ImportListModel::takeUnreadableReport()
{
    if (m_unreadableFiles.isEmpty())
        return {};
    const QString report = QStringLiteral("The following files couldn't be read:\r\n") + m_unreadableFiles;
    m_unreadableFiles.clear();
    return report;
}

void ImportListModel::removeRows(const QList<int> &rows)
{
    QList<int> sorted = rows;
    // Sorted in descending order without repeats, so each removal leaves the rows still to remove
    // in place: {1, 3, 3} removes row 3, then row 1.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The finder remembered the removed rows, which would otherwise still count as being in the
    // list.
    m_duplicates.reset();
    for (const int r : std::as_const(sorted)) {
        if (r < 0 || r >= rowCount())
            continue;
        beginRemoveRows({}, r, r);
        m_rows.erase(m_rows.begin() + r);
        endRemoveRows();
    }
}

bool ImportListModel::setColumnValue(const QList<int> &rows, int column, const QString &value)
{
    // An empty value or a column past LastEditable is refused with false. Rows out of range are
    // skipped, and the result is still true.
    if (value.isEmpty() || column < 0 || column > ImportColumn::LastEditable)
        return false;
    for (const int r : rows) {
        if (r < 0 || r >= rowCount())
            continue;
        m_rows[static_cast<size_t>(r)].cells[column] = value;
        emit dataChanged(index(r, column), index(r, column));
    }
    return true;
}

StatusFigures ImportListModel::statusFigures(const QList<int> &selectedRows) const
{
    qint64 seconds = 0;
    double megabytes = 0;
    for (const int r : selectedRows) {
        if (r < 0 || r >= rowCount())
            continue;
        seconds += row(r).actualLength;
        // Rounded per row like newSongsSizeMB, so the status size matches what the space check
        // counts.
        megabytes = addWholeMegabytes(megabytes, row(r).actualSize);
    }
    StatusFigures figures;
    figures.songs = QStringLiteral("%1 songs").arg(rowCount());
    figures.selected = QStringLiteral("Selected: %1 songs").arg(selectedRows.size());
    figures.playTime = QStringLiteral("Play time: ") + formatHMS(seconds);
    figures.size = QStringLiteral("Size: %1MB").arg(static_cast<qint64>(megabytes));
    return figures;
}

QList<NewSong> ImportListModel::newSongs() const
{
    QList<NewSong> songs;
    songs.reserve(rowCount());
    for (const ImportRow &entry : m_rows)
        songs.append(songOf(entry));
    return songs;
}

void ImportListModel::setDuplicateSource(clsITunesDB *db)
{
    m_duplicateSource = db;
    m_duplicates.reset();
}

int ImportListModel::duplicateCount() const
{
    // Counts the flags set when the rows were added; they are not recomputed here.
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const ImportRow &entry) { return entry.duplicate; }));
}

void ImportListModel::sort(int column, Qt::SortOrder order)
{
    // Only the columns up to FileName can be sorted.
    if (column < 0 || column > ImportColumn::FileName || m_rows.empty())
        return;
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Track and Bitrate compare as numbers parsed from their text, Length and FileSize by actual
    // values, and the rest by a numeric, case-insensitive collator.
    const auto compare = [&collator, column](const ImportRow &a, const ImportRow &b) -> int {
        switch (column) {
        case ImportColumn::Track:
        case ImportColumn::Bitrate: {
            const int x = a.cells[column].trimmed().toInt();
            const int y = b.cells[column].trimmed().toInt();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case ImportColumn::Length: return a.actualLength < b.actualLength ? -1 : a.actualLength > b.actualLength ? 1 : 0;
        case ImportColumn::FileSize: return a.actualSize < b.actualSize ? -1 : a.actualSize > b.actualSize ? 1 : 0;
        default: return collator.compare(a.cells[column], b.cells[column]);
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each row goes: sort the positions, so the persistent indexes (the selection) follow.
    std::vector<int> positions(m_rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = compare(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]);
        // Descending uses c > 0 rather than reversing the result, so equal rows keep their current
        // order in both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<ImportRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPlace(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        sorted.push_back(std::move(m_rows[static_cast<size_t>(positions[i])]));
        newPlace[static_cast<size_t>(positions[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newPlace[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

double addWholeMegabytes(double totalMB, qint64 bytes)
{
    // Rounds after each addition: 0 + 0.6 gives 1, then 1 + 0.6 = 1.6 gives 2, and a total of 2.5
    // rounds to 2.
    return roundHalfEven(totalMB + static_cast<double>(bytes) / kBytesPerMB);
}

QString importColumnHeader(int column)
{
    if (column < 0 || column >= ImportColumn::Count)
        return {};
    return QString::fromLatin1(kHeaders[column]);
}

QString importFileSizeText(qint64 bytes)
{
    return formatMegabytes(songMegabytes(bytes)) + QLatin1String(" MB");
}

void gatherMusicFiles(const QString &folder, bool recurse, QStringList &files)
{
    QSet<QString> visited;
    gatherInto(folder, recurse, files, visited);
}

DropSplit splitDroppedPaths(const QStringList &paths)
{
    DropSplit split;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        // Folders are kept whatever their names; other paths are kept only with a music extension,
        // and the rest are dropped.
        if (QFileInfo(path).isDir())
            split.folders.append(path);
        else if (containsMusicExtension(path))
            split.files.append(path);
    }
    return split;
}

bool isValidTrackNumber(const QString &value)
{
    const QString number = value.trimmed();
    // After trimming, at most five ASCII digits are allowed, with no sign, and a value no greater
    // than 65535: " 007 " passes, "70000" fails.
    if (number.isEmpty() || number.size() > 5)
        return false;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return number.toInt() <= 65535;
}
