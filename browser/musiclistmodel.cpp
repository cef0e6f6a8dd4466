/*
 * A table model over a flat list of database indices, read as songs or as playlists according to
 * m_content; every cell's text is computed on demand from m_db rather than stored. A full rebuild
 * is startRows, then any number of appendRow calls, then finishRows, all inside one model reset;
 * appendRow outside that bracket inserts a single row at the end instead. sortRows reorders the
 * indices by cell text and moves persistent indices along, so the views' selection and current
 * item follow their rows. Row and header pictures are loaded on first request.
 */
#include "browser/musiclistmodel.h"

#include "browser/textorder.h"
#include "common/format.h"
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "ui/pictures.h"

#include <QIcon>

#include <algorithm>

MusicListModel::MusicListModel(QObject *parent) : QAbstractTableModel(parent) {}

// Opens a reset that only finishRows closes; until then appendRow just collects values without
// per-row signals.
void MusicListModel::startRows(Content content)
{
    beginResetModel();
    m_rebuilding = true;
    m_content = content;
    m_rows.clear();
}

void MusicListModel::appendRow(qint32 value)
{
    if (m_rebuilding) {
        m_rows.push_back(value);
        return;
    }
    // Outside a rebuild the new row goes at the end: with 5 rows it is inserted as row 5.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.push_back(value);
    endInsertRows();
}

void MusicListModel::finishRows()
{
    m_rebuilding = false;
    endResetModel();
}

void MusicListModel::clearRows()
{
    // Empties the list but keeps the current content kind.
    startRows(m_content);
    finishRows();
}

void MusicListModel::setHeaders(const QStringList &headers)
{
    // The reset is skipped only when the headers are unchanged and no sort picture is shown;
    // otherwise the reset also drops the sort picture.
    if (headers == m_headers && m_sortColumn < 0)
        return;
    beginResetModel();
    m_headers = headers;
    m_sortColumn = -1;
    endResetModel();
}

void MusicListModel::setLargePictures(bool large)
{
    if (large == m_largePictures)
        return;
    m_largePictures = large;
    // Only column 0 carries a picture, so only that column's range is signalled; an empty list
    // signals nothing.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void MusicListModel::setSortPicture(int column, Qt::SortOrder order)
{
    // Both the old and the new sorted headers are signalled so the old arrow disappears; a column
    // of -1 means no arrow.
    const int previous = m_sortColumn;
    m_sortColumn = column;
    m_sortOrder = order;
    if (previous >= 0)
        emit headerDataChanged(Qt::Horizontal, previous, previous);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void MusicListModel::sortRows(int column, Qt::SortOrder order)
{
    const size_t count = m_rows.size();
    std::vector<QString> texts(count);
    for (size_t row = 0; row < count; ++row)
        texts[row] = cellText(static_cast<int>(row), column);
    // textSortOrder gives, for each new position, the old row it takes. Example: {2,0,1} makes
    // sorted = rows 2, 0, 1 and newRowOf[2]=0, newRowOf[0]=1, newRowOf[1]=2.
    const std::vector<int> order_ = textSortOrder(texts, order);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(count);
    std::vector<qint32> sorted(count);
    for (size_t position = 0; position < count; ++position) {
        sorted[position] = m_rows[static_cast<size_t>(order_[position])];
        newRowOf[static_cast<size_t>(order_[position])] = static_cast<int>(position);
    }
    m_rows.swap(sorted);
    // Persistent indices are remapped through newRowOf between layoutAboutToBeChanged and
    // layoutChanged, as views expect; each keeps its column.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after << index(newRowOf[static_cast<size_t>(old.row())], old.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString MusicListModel::cellText(int row, int column) const
{
    // Empty text when there is no database or the row is out of range.
    if (!m_db || row < 0 || row >= rowCount())
        return {};
    const qint32 value = m_rows[static_cast<size_t>(row)];
    return m_content == Content::Songs ? songCell(value, column) : playlistCell(value, column);
}

QString MusicListModel::songCell(qint32 index, int column) const
{
    const clsSong &song = m_db->getSong(index);
    switch (column) {
    case 0: return song.Title;
    case 1: return song.Artist;
    case 2: return song.Album;
    case 3: return song.Genre;
    case 4: return song.lengthMinsSecs;
    // The file size goes through songMegabytes, then formatMegabytes, with " MB" appended.
    case 5: return formatMegabytes(songMegabytes(song.filesize)) + QStringLiteral(" MB");
    // Track numbers are padded to at least two digits: 7 becomes "07", while 123 stays "123".
    case 6: return QStringLiteral("%1").arg(song.trackNbr, 2, 10, QLatin1Char('0'));
    case 7: return song.Comment;
    case 8: return song.displayedRating;
    case 9: return song.fileType;
    case 10: return song.filename;
    // This column shows the song's database index itself.
    case kIndexColumn: return QString::number(index);
    default: return {};
    }
}

QString MusicListModel::playlistCell(qint32 index, int column) const
{
    const clsPlaylist &playlist = m_db->getPlaylist(index);
    if (column == 0)
        return playlist.Title;
    // Playlists show only their title unless m_playlistCells is set.
    if (!m_playlistCells)
        return {};
    switch (column) {
    case 1: return QString::number(playlist.songs.size());
    case 2: return formatHMS(playlist.totalLength);
    // Unlike the song size cell, this one joins "MB" without a space.
    case 3: return QString::number(playlist.totalFileSize) + QStringLiteral("MB");
    default: return {};
    }
}

int MusicListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MusicListModel::columnCount(const QModelIndex &parent) const
{
    // The icon and list modes show the row text even when the list has no headers.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(m_headers.size()));
}

QVariant MusicListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0) {
        // A null song picture means none has been loaded yet, so all three pictures are loaded
        // together on first use.
        if (m_songPicture.isNull()) {
            m_songPicture = pictures::song();
            m_playlistLarge = pictures::playlistLarge();
            m_playlistSmall = pictures::playlistSmall();
        }
        if (m_content == Content::Songs)
            return m_songPicture;
        // The playlist picture's size follows setLargePictures.
        return m_largePictures ? m_playlistLarge : m_playlistSmall;
    }
    return {};
}

QVariant MusicListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections beyond the header list fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::DecorationRole && section == m_sortColumn) {
        if (m_sortPictures[0].isNull())
            m_sortPictures = {pictures::sortAscending(), pictures::sortDescending()};
        // Slot 0 holds the ascending arrow and slot 1 the descending one.
        return m_sortPictures[m_sortOrder == Qt::AscendingOrder ? 0 : 1];
    }
    return {};
}
