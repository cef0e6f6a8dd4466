#include "toipod/importlist.h"

#include "common/format.h"
#include "common/rounding.h"
#include "toipod/clsMP3File.h"
#include "toipod/clsTagLibMP3Wrapper.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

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
    row.cells[ImportColumn::Track] = QStringLiteral("%1").arg(file.Track, 2, 10, QLatin1Char('0'));
    row.cells[ImportColumn::Bitrate] = QString::number(file.bitrate);
    row.cells[ImportColumn::Length] = formatMinSec(file.length);
    row.cells[ImportColumn::FileSize] = importFileSizeText(file.filesize);
    row.cells[ImportColumn::FileName] = path;
    row.actualLength = file.length;
    row.actualSize = file.filesize;
    return row;
}

void gatherInto(const QString &folder, bool recurse, QStringList &files, QSet<QString> &visited)
{
    // A link that leads back up the tree would otherwise be searched for ever.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || visited.contains(real))
        return;
    visited.insert(real);
    const QDir dir(folder);
    if (recurse) {
        const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &sub : subfolders)
            gatherInto(sub.filePath(), true, files, visited);
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
            files.append(entry.filePath());
    }
}

}  // namespace

ImportListModel::ImportListModel(IMP3TagReader *reader, QObject *parent)
    : QAbstractTableModel(parent),
      m_ownReader(reader == nullptr ? std::make_unique<clsTagLibMP3Wrapper>() : nullptr),
      m_reader(reader == nullptr ? m_ownReader.get() : reader)
{
}

ImportListModel::~ImportListModel() = default;

void ImportListModel::setTagReader(IMP3TagReader *reader)
{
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
    if (!file.getInfo(path, *m_reader)) {
        m_unreadableFiles += path + QLatin1String("\r\n");
        return false;
    }
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(rowFor(file, path));
    endInsertRows();
    return true;
}

void ImportListModel::addImportRows(const QStringList &paths, const std::function<bool(int i, int n)> &beforeEach)
{
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
        if (beforeEach && !beforeEach(i + 1, n))
            return;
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
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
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
        megabytes = addWholeMegabytes(megabytes, row(r).actualSize);
    }
    StatusFigures figures;
    figures.songs = QStringLiteral("%1 songs").arg(rowCount());
    figures.selected = QStringLiteral("Selected: %1 songs").arg(selectedRows.size());
    figures.playTime = QStringLiteral("Play time: ") + formatHMS(seconds);
    figures.size = QStringLiteral("Size: %1MB").arg(static_cast<qint64>(megabytes));
    return figures;
}

double addWholeMegabytes(double totalMB, qint64 bytes)
{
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
    return formatMegabytes(roundHalfEvenOneDecimal(static_cast<double>(bytes) / kBytesPerMB)) + QLatin1String(" MB");
}

void gatherMP3Files(const QString &folder, bool recurse, QStringList &files)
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
        if (QFileInfo(path).isDir())
            split.folders.append(path);
        else if (path.contains(QLatin1String(".mp3"), Qt::CaseInsensitive))
            split.files.append(path);
    }
    return split;
}

bool isValidTrackNumber(const QString &value)
{
    const QString number = value.trimmed();
    if (number.isEmpty() || number.size() > 5)
        return false;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return number.toInt() <= 65535;
}
